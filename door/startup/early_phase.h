// The early phase of start-up: environment, command line, drop file,
// GT.CNF, colours and prompt texts. Failures are usage errors
// (usage_error.h); nothing is written anywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Context;
struct Options;
struct Session;

// The whole phase. argv[0] is the program; the environment is read with
// getenv.
void RunEarlyPhase(Context& ctx, int argc, char** argv);
// The same with the arguments after the program name.
void RunEarlyPhase(Context& ctx, const std::vector<std::string>& args);

// PATH, GTPATH, COMSPEC, the start and program directories, country
// information.
void ReadEnvironment(Context& ctx);

// Each letter switches its setting away from the default; others are
// ignored.
void ApplyOptions(Options& opt, std::string_view letters);

// Argument count, options, and the /LL:, /PD:, /PU: forms; reads the drop
// file when the host started the door (two arguments).
void ReadCommandLine(Context& ctx, const std::vector<std::string>& args);

// GTUSER.BBS in HostDir.
void ReadDropFile(Context& ctx);

// GT.CNF in HostDir, then the directory defaults that depend on it.
void ReadHostConfig(Context& ctx);

// One GT.CNF colour value into a slot "\e[i;3f;4bm"; an empty slot (no
// ANSI) is left alone.
void SetColourValue(std::string& slot, std::string_view value, bool foreground);

// The colour table of a caller with ANSI, and the door's own fixed palette
// that option Y puts in place of the host's colours.
void SetAnsiColours(Session& s);
void SetDoorColours(Session& s);

// The prompt texts, from the colour slots.
void BuildPromptTexts(Session& s);

}  // namespace kavel
