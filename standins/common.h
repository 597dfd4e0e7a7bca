// What the stand-in programs share: DOS paths through the platform layer,
// finding the Linux tool behind a stand-in, running it without a shell, and
// extracting an archive so that only plain files land in the directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel::standin {

// The Linux path of a DOS path (drive mapping, case-insensitive look-up);
// empty when it cannot be translated (unmapped drive, missing directory).
std::string Native(std::string_view dosPath);

// The directory holding the running program.
std::string OwnDirectory();

// The first executable `name` along PATH that does not
// lie in the stand-ins' own directory, so that a stand-in never finds
// itself. Empty when there is none.
std::string FindTool(std::string_view name);

struct RunOptions {
  std::string workDir;  // the child's directory; empty: ours
  int stdinFd = -1;     // -1: inherited
  int stdoutFd = -1;
  bool quiet = false;   // standard output and error to /dev/null
  uint64_t maxFileBytes = 0;  // the child's RLIMIT_FSIZE; 0: none
  // Asked every few milliseconds while the child runs; false kills it.
  std::function<bool()> keepGoing;
};
// Runs argv[0] (a full path) with fork and exec and waits. The exit code,
// 128 + signal when a signal ended it, 127 when it could not be started.
int Run(const std::vector<std::string>& argv, const RunOptions& options = {});

// Names of the regular files (not links, not directories) directly in
// `dir`, in byte order.
std::vector<std::string> RegularFiles(const std::string& dir);

// Equal over ASCII letters in any case.
bool SameName(std::string_view a, std::string_view b);

// A member name that must not be written: absolute ("/x", "\x", "C:x") or
// with a ".." component ("/" and "\" both separate).
bool EscapingName(std::string_view name);
// The last component of a member name ("/" and "\" both separate).
std::string BaseName(std::string_view name);

// Member names of the three archive kinds, read from their headers. False
// when the file is not such an archive or is damaged. Directory entries are
// left out.
bool ZipMemberNames(const std::string& path, std::vector<std::string>& names);
bool LzhMemberNames(const std::string& path, std::vector<std::string>& names);
bool ArjMemberNames(const std::string& path, std::vector<std::string>& names);

// Debian's arj never ends on a member named like "..\\x": writes a copy of
// the ARJ archive in which every escaping member name is overwritten with
// "_" (its header's CRC put right), for arj to extract instead.
bool ArjDefusedCopy(const std::string& path, const std::string& copy);

struct ExtractResult {
  int code = 0;         // the tool's exit code
  int written = 0;      // files placed in the directory
  std::vector<std::string> refused;  // member names not written
  bool overLimit = false;  // stopped at the limit; nothing was placed
};
// Runs `argv` (an extracting tool that flattens paths) in a fresh directory
// inside `dir`, then moves into `dir` only the regular files that come from
// members with harmless names, replacing a file of the same name in any
// case. Links, devices, directories and whatever an escaping member name
// produced are dropped with the scratch directory. `members` are the
// archive's member names as read from its headers. When the tool's files
// come to more than `maxBytes` in all (0: no limit) it is stopped and
// nothing is placed.
ExtractResult ExtractInto(const std::string& dir, const std::vector<std::string>& argv,
                          const std::vector<std::string>& members, uint64_t maxBytes = 0);

// The most a REP may expand to: KAVEL_MAX_EXPAND_MB megabytes (a whole
// number above 0), else 64 MB.
uint64_t MaxExpandBytes();

// "NAME: message" on standard error.
void Complain(std::string_view program, std::string_view message);

}  // namespace kavel::standin
