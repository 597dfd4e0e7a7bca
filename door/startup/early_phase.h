// The early phase of start-up: environment, command line, drop file,
// GT.CNF, colours and prompt texts. Failures are usage errors
// (usage_error.h); nothing is written anywhere.
#pragma once

#include <string>
#include <vector>

namespace kavel {

struct Context;

// The whole phase. argv[0] is the program; the environment is read with
// getenv.
void RunEarlyPhase(Context& ctx, int argc, char** argv);
// The same with the arguments after the program name.
void RunEarlyPhase(Context& ctx, const std::vector<std::string>& args);

// PATH, GTPATH, COMSPEC, the start and program directories, country
// information.
void ReadEnvironment(Context& ctx);

}  // namespace kavel
