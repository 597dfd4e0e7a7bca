// Runs the built stand-ins as processes on real files, and builds small
// archives whose member names no honest packer writes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kavel::test {

// Path of a built program in the binary directory.
std::string BinProgram(const std::string& name);

// Runs a program (path first) in `dir`; its exit code, or -1 when it had
// not ended after `timeoutMs`.
int RunIn(const std::string& dir, const std::vector<std::string>& argv, int timeoutMs = 30000);

// The same with every file the program writes limited to `maxFileBytes`,
// as a full disk would stop it: a write past the limit fails with EFBIG
// (the limit's signal is ignored).
int RunWithFileLimit(const std::string& dir, const std::vector<std::string>& argv, uint64_t maxFileBytes,
                     int timeoutMs = 30000);

// Starts a program without waiting; its standard input and output are
// `in` and `out` when not -1, its standard error /dev/null.
pid_t Spawn(const std::string& dir, const std::vector<std::string>& argv, int in = -1, int out = -1);
// Waits for a spawned program; -1 on time-out (it is killed then).
int WaitChild(pid_t pid, int timeoutMs = 30000);

struct Member {
  std::string name;
  std::string data;
  bool symlink = false;  // ZIP only: a Unix symbolic link to `data`
};
// A ZIP archive of stored members.
std::string MakeZip(const std::vector<Member>& members);
// An LZH archive of stored (-lh0-) members with level-0 headers.
std::string MakeLzh(const std::vector<Member>& members);
// An ARJ archive made by arj, then with each member renamed to the name
// given (the header's CRC put right).
std::string MakeArj(const std::string& scratchDir, const std::vector<Member>& members);

}  // namespace kavel::test
