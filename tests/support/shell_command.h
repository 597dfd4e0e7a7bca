// Runs a shell command line and collects what it writes on standard output.
#pragma once

#include <string>

namespace kavel::test {

struct ShellResult {
  int exitCode = -1;  // -1 when it did not end normally
  std::string out;
};

ShellResult RunShell(const std::string& command);

// The text in single quotes for the shell.
std::string ShellQuoted(const std::string& text);

}  // namespace kavel::test
