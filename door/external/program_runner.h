// Runs an external program (archiver, transfer program, shell) with the
// caller's line handed over and the screens saved and restored around it;
// what it did comes back as a ProgramResult.
//
// The program is started directly (fork and exec, never a shell) with the
// command tail, cut to 126 characters, split at blanks into its
// arguments. Its output goes to the local terminal when the door has one,
// else nowhere. A program that needs the
// caller's line finds it in DOS_COM<n>: a tty device by its path (the door
// has closed it), a descriptor line as "fd:<N>" (or "fd:<R>,<W>" when
// reading and writing use two descriptors), open across the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Context;

// Where a program's standard input comes from: /dev/null (archivers and
// transfer programs), or the local terminal (the sysop's shell, whose
// standard error then goes to the terminal too). Every other program's
// standard error is shown on the local screen and logged: at once after a
// run with exit code 0, else kept in the result for the caller to log
// after its own line with LogProgramErrors.
enum class ProgramInput { Null, LocalTerminal };

// The exit code of a program that could not be started.
inline constexpr uint16_t ProgramNotRun = 65535;

struct [[nodiscard]] ProgramResult {
  uint16_t ExitCode = ProgramNotRun;  // 128 + the signal that ended it
  uint32_t Seconds = 1;               // how long it ran, at least 1
  std::string Errors;                 // its standard error, not yet logged
};

// `whileRunning` (if any) is the door's own work while the program runs,
// done once it has started: no screen, no log (the log is closed then). A
// fatal error raised in it ends the run after the program has ended.
ProgramResult RunProgram(Context& ctx, std::string_view programPath, std::string_view commandTail,
                         ProgramInput input = ProgramInput::Null,
                         const std::function<void()>& whileRunning = nullptr);

// Logs what a program wrote to its standard error, line by line, and
// empties it.
void LogProgramErrors(Context& ctx, ProgramResult& result);

// True when the door runs on a terminal the sysop can type into.
bool LocalTerminalAvailable(const Context& ctx);

// The arguments a command tail gives a program: its first 126 characters
// split at blanks.
std::vector<std::string> SplitCommandTail(std::string_view commandTail);

// Row 25 while a program runs: the caller's status name at column 1 and
// the program at column 47, a bar between them (columns count from 0).
std::string ProgramStatusLine(const Context& ctx, std::string_view programPath);

}  // namespace kavel
