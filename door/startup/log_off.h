// The door's log-off: "G" the goodbye form (hangs up a remote caller when
// G)oodbye is available), any other answer the quit form. Ends the run.
#pragma once

namespace kavel {

struct Context;

[[noreturn]] void LogOff(Context& ctx, char answer);

}  // namespace kavel
