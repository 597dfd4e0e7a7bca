// The main menu's L)ist command: every user of the door from KAVEL.CTL,
// one line each, the caller's own line in the value colour.
#pragma once

namespace kavel {

struct Context;

void ListUsers(Context& ctx);

}  // namespace kavel
