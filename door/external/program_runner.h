// Runs an external program (archiver, transfer program, shell) with the
// caller's line handed over and the screens saved and restored around it.
// Afterwards ExternalState::LastExitCode (65535: did not run) and
// LastRunSeconds (at least 1) tell how it went.
//
// The program is started directly (fork and exec, never a shell) with the
// command tail, cut to 126 characters, split at blanks into its
// arguments. Its standard input is /dev/null; its output goes to the local
// terminal when the door has one, else nowhere. A program that needs the
// caller's line finds it in DOS_COM<n>: a tty device by its path (the door
// has closed it), a descriptor line as "fd:<N>" (or "fd:<R>,<W>" when
// reading and writing use two descriptors), open across the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Context;

void RunProgram(Context& ctx, std::string_view programPath, std::string_view commandTail);

// The arguments a command tail gives a program: its first 126 characters
// split at blanks.
std::vector<std::string> SplitCommandTail(std::string_view commandTail);

// Row 25 while a program runs: the caller's status name at column 1 and
// the program at column 47, a bar between them (columns count from 0).
std::string ProgramStatusLine(const Context& ctx, std::string_view programPath);

}  // namespace kavel
