// DIRFIX: writes the host's GTMDIR.BBS into its MM directory without the
// door's additions (";" lines, the ",number/name" after a board's path).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace kavel {

inline constexpr std::string_view DirfixVersion = "V1.0";

// One input line (without its line end) as the copy holds it; nothing for
// a comment line.
bool CleanDirectoryLine(std::string_view line, std::string& out);

// The whole run, GTPATH from the environment; messages go to `out`.
// Returns the exit code: 0 written, 1 GTPATH not set, 2 input cannot be
// opened, 3 output cannot be created.
int RunDirfix(std::ostream& out);

}  // namespace kavel
