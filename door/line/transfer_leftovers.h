// What a caller's transfer program sends after the transfer is over: a
// sender that missed the receiver's last word sends its last Z-modem
// header (ZFIN) or Y-modem block again, seconds later, whenever the door
// writes to it. Read at a prompt it would be echoed and taken as keys.
#pragma once

#include <cstdint>

namespace kavel {

struct Context;

// How long after a transfer such leftovers are looked for.
inline constexpr int LeftoverGuardMs = 60000;

// Called when a transfer program has ended: starts the guard.
void GuardAgainstLeftovers(Context& ctx);

// PortReadByte for keys: while the guard lasts, a Z-modem header ("*" or
// "**", ZDLE, then the header) or an X/Y-modem block (SOH or STX, block
// number and its complement) that reaches the line is dropped whole.
bool PortReadKey(Context& ctx, uint8_t& byte);

}  // namespace kavel
