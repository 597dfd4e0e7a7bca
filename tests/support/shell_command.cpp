/*
 * Runs a command line through popen and gathers its output, and quotes text so that the shell
 * takes it as one literal word.
 */
#include "tests/support/shell_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace kavel::test {

ShellResult RunShell(const std::string& command) {
  ShellResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

std::string ShellQuoted(const std::string& text) {
  std::string q = "'";
  // A quote closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace kavel::test
