// The tools take no arguments but answer a lone --help or --version, as
// every program of the door does; anything else on their command line is
// refused, so that a mistyped option never starts the work.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kavel {

// Apart from the tools' own exit codes (1 to 7, file errors): the
// sysexits.h number for a wrong command line.
constexpr int ToolUsageExit = 64;

// For --help and --version: the name and version, and for --help the help
// text after it, on standard output, and 0. For any other argument: what is
// wrong and how the tool is called on standard error, and ToolUsageExit.
// nullopt without arguments: the tool runs.
inline std::optional<int> AnswerArguments(int argc, char** argv, std::string_view program,
                                          std::string_view nameAndVersion, std::string_view help) {
  if (argc < 2) return std::nullopt;
  const std::string_view arg = argv[1];
  if (argc == 2 && (arg == "--help" || arg == "--version")) {
    std::string text(nameAndVersion);
    text += "\n";
    if (arg == "--help") text += help;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  std::string text(program);
  text += arg.starts_with('-') ? ": unknown option " : ": takes no arguments, not ";
  text += arg;
  text += "\nUsage: " + std::string(program) + "  (no arguments)\n       " + std::string(program) +
          " --help | --version\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return ToolUsageExit;
}

}  // namespace kavel
