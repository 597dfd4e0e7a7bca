// TOREADER.EXT: the QWKE flags of every conference the packet lists.
#pragma once

#include <string>

namespace kavel {

struct Context;
struct Conference;

inline constexpr char ToReaderName[] = "TOREADER.EXT";

// The QWKE flags of a conference: a/g/p for a joined one by scan mode 3/2/1,
// then P private only, O public only, R read only, E network.
std::string ToReaderFlags(const Context& ctx, const Conference& conference);
// TOREADER.EXT: "AREA <number> <flags>" for every conference CONTROL.DAT
// lists, in the same order.
void WriteToReaderExt(Context& ctx);

}  // namespace kavel
