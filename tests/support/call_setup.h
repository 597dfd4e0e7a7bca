// What the whole-call boards set up around the door: the directory to go
// back to, the drop file's logon time and stand-in programs on PATH.
#pragma once

#include <string>
#include <vector>

#include "fixtures/lib/host_dates.h"

namespace kavel::test {

class TempDir;

// The process's current directory.
std::string CurrentDir();
// The time now as the drop file gives it ("9:05").
using fixture::LogonTimeNow;
// Executables in `dir` under these names that exit 0.
void AddStubPrograms(const TempDir& dir, const std::vector<std::string>& names);

}  // namespace kavel::test
