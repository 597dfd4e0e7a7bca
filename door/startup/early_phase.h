// The early phase of start-up, the host's way of handing a call to the
// door: environment, command line, drop file and GT.CNF. Failures are
// usage errors (usage_error.h); nothing is written anywhere.
#pragma once

#include <string>
#include <vector>

#include "door/startup/launch.h"

namespace kavel {

struct Context;

// The whole phase: the board's settings go into the session, the call
// comes back as the launch that StartSession starts. argv[0] is the
// program; the environment is read with getenv.
[[nodiscard]] Launch RunEarlyPhase(Context& ctx, int argc, char** argv);
// The same with the arguments after the program name.
[[nodiscard]] Launch RunEarlyPhase(Context& ctx, const std::vector<std::string>& args);

// PATH, GTPATH, COMSPEC, the start and program directories, country
// information.
void ReadEnvironment(Context& ctx);

}  // namespace kavel
