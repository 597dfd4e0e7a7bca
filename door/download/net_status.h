// The caller's net status in the packet: the net-status blocks at the end
// of MESSAGES.DAT and NETFLAGS.DAT.
#pragma once

namespace kavel {

struct Context;
struct QwkPacket;

inline constexpr char NetFlagsName[] = "NETFLAGS.DAT";

// The caller has net status in some networks (KAVEL.CNF NS).
bool NetStatusConfigured(const Context& ctx);
// Appends the net-status blocks to MESSAGES.DAT (the block for
// conferences 0-127 last) and writes NETFLAGS.DAT (ascending).
void AddNetStatus(Context& ctx, QwkPacket& packet);

}  // namespace kavel
