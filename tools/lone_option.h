// The tools take no arguments but answer a lone --help or --version, as
// every program of the door does.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kavel {

// Writes the name and version, and for --help the help text after it, to
// standard output; returns 0 then, nullopt for any other command line.
inline std::optional<int> AnswerLoneOption(int argc, char** argv, std::string_view nameAndVersion,
                                           std::string_view help) {
  if (argc != 2) return std::nullopt;
  std::string_view arg = argv[1];
  if (arg != "--help" && arg != "--version") return std::nullopt;
  std::string text(nameAndVersion);
  text += "\n";
  if (arg == "--help") text += help;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace kavel
