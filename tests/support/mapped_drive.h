// A temporary directory mapped as a DOS drive for the length of a test; the
// process directory and the mapping are put back afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace kavel::test {

class MappedDrive {
 public:
  explicit MappedDrive(char letter = 'X') : var_(std::string("DOS_DRIVE_") + letter) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) cwd_ = buf;
    if (const char* old = std::getenv(var_.c_str())) old_ = old, hadOld_ = true;
    setenv(var_.c_str(), dir_.path().c_str(), 1);
  }
  ~MappedDrive() {
    if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) {
    }
    if (hadOld_) setenv(var_.c_str(), old_.c_str(), 1);
    else unsetenv(var_.c_str());
  }
  const std::string& root() const { return dir_.path(); }
  std::string operator/(const std::string& relative) const { return dir_ / relative; }
  void Write(const std::string& relative, const std::string& bytes = "") const {
    WriteFile(dir_ / relative, bytes);
  }
  void Executable(const std::string& relative) const {
    Write(relative, "#!/bin/sh\n");
    chmod((dir_ / relative).c_str(), 0755);
  }

 private:
  TempDir dir_;
  std::string var_, old_, cwd_;
  bool hadOld_ = false;
};

}  // namespace kavel::test
