/*
 * Installs the build into a temporary prefix with cmake and supplies the small shell and text
 * helpers that the install tests share.
 */
#include "tests/install/install_fixture.h"

#include <cstdlib>

namespace kavel::test {

std::string BuildDir() { return std::string(KAVEL_BIN_DIR) + "/.."; }

std::string CleanEnvironment() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return "env -i PATH=/usr/bin:/bin" + (asan ? " ASAN_OPTIONS=" + ShellQuoted(asan) : std::string());
}

// dir_ must stay declared before install_, because the command that fills install_ needs its path.
InstalledPrefix::InstalledPrefix()
    : install_(RunShell("cmake --install " + ShellQuoted(BuildDir()) + " --prefix " + ShellQuoted(dir_.path()) +
                        " 2>&1")) {}

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace kavel::test
