// Runs an external program (archiver, transfer program, shell) with the
// caller's line handed over and the screens saved and restored around it.
// Afterwards ExternalState::LastExitCode (65535: did not run) and
// LastRunSeconds (at least 1) tell how it went.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

void RunProgram(Context& ctx, std::string_view programPath, std::string_view commandTail);

}  // namespace kavel
