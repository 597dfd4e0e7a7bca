// The build tree and a prefix it is installed into, for the tests of the
// installed programs and the package.
#pragma once

#include <string>

#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

// The build directory of these tests (where CPackConfig.cmake lies).
std::string BuildDir();

// The environment of a run with nothing of the build tree on PATH.
std::string CleanEnvironment();

// `cmake --install` of the build into a fresh temporary prefix.
class InstalledPrefix {
 public:
  InstalledPrefix();
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& relative) const { return dir_ / relative; }
  const ShellResult& install() const { return install_; }

 private:
  TempDir dir_;
  ShellResult install_;
};

bool Contains(const std::string& text, const std::string& what);

}  // namespace kavel::test
