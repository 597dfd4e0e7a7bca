// CONTROL.DAT: the board, the caller and the conferences of the packet.
#pragma once

#include <cstdint>
#include <vector>

namespace kavel {

struct Context;
struct Conference;
struct DisplayFiles;

inline constexpr char ControlDatName[] = "CONTROL.DAT";

// The conferences CONTROL.DAT lists, in table order: all of them, or the
// joined ones when the caller lists only joined areas.
std::vector<const Conference*> ListedConferences(const Context& ctx);
// CONTROL.DAT for a packet of `messageCount` messages.
void WriteControlDat(Context& ctx, uint32_t messageCount, const DisplayFiles& files);

}  // namespace kavel
