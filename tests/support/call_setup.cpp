/*
 * Asks the system for the working directory and fills a directory with executable shell scripts
 * that succeed.
 */
#include "tests/support/call_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "tests/support/temp_dir.h"

namespace kavel::test {

std::string CurrentDir() {
  char buf[4096];
  // Empty when getcwd fails, as for a path that outgrows the buffer.
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

void AddStubPrograms(const TempDir& dir, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    std::string path = dir / name;
    WriteFile(path, "#!/bin/sh\nexit 0\n");
    chmod(path.c_str(), 0755);
  }
}

}  // namespace kavel::test
