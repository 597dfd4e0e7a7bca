/*
 * Checks an archive, has ExtractInto unpack it into the current directory and turns the outcome
 * into an exit code. The checks run from the archive to the tool, so a missing archive is reported
 * even when the tool is missing too. An ARJ archive with escaping names is first replaced by a
 * temporary copy, which is deleted after the run.
 */
#include "standins/extract_main.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "standins/common.h"

namespace kavel::standin {

namespace {

// PKUNZIP's "disk full".
constexpr int OverLimit = 50;

}  // namespace

int ExtractArchive(const char* program, ArchiveKind kind, const std::string& archive,
                   const std::string& tool, const std::vector<std::string>& toolArgs) {
  std::string native = Native(archive);
  struct stat st;
  char full[PATH_MAX];
  // The tool runs in a scratch directory, where a relative archive path would no longer lead to
  // the file, hence realpath.
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !realpath(native.c_str(), full)) {
    Complain(program, "archive not found: " + archive);
    return 9;
  }
  std::vector<std::string> members;
  bool read = kind == ArchiveKind::Zip   ? ZipMemberNames(full, members)
              : kind == ArchiveKind::Lzh ? LzhMemberNames(full, members)
                                         : ArjMemberNames(full, members);
  if (!read) {
    Complain(program, "not a readable archive: " + archive);
    return 3;
  }
  if (members.empty()) {
    Complain(program, "no files to extract in " + archive);
    return 11;
  }
  if (tool.empty()) {
    Complain(program, "the extracting program was not found on PATH");
    return 1;
  }
  std::vector<std::string> argv = {tool};
  argv.insert(argv.end(), toolArgs.begin(), toolArgs.end());
  std::string defused;
  if (kind == ArchiveKind::Arj && std::any_of(members.begin(), members.end(), EscapingName)) {
    defused = ".standin-XXXXXX";
    int fd = mkstemp(defused.data());
    if (fd < 0 || close(fd) != 0 || !ArjDefusedCopy(full, defused)) {
      if (fd >= 0) unlink(defused.c_str());
      Complain(program, "cannot make a safe copy of " + archive);
      return 3;
    }
    // This reuses full, which afterwards holds the path of the copy and no longer that of the
    // archive.
    defused = std::string(realpath(defused.c_str(), full) ? full : defused.c_str());
  }
  argv.push_back(defused.empty() ? std::string(full) : defused);
  const uint64_t limit = MaxExpandBytes();
  // The members come from the original archive, so refusals are reported under their original
  // names.
  ExtractResult r = ExtractInto(".", argv, members, limit);
  if (!defused.empty()) unlink(defused.c_str());
  // Tested before r.code, since a tool stopped at the limit would otherwise return its signal
  // code, such as 137.
  if (r.overLimit) {
    Complain(program, archive + " expands to more than " + std::to_string(limit / (1024 * 1024)) +
                          " MB (KAVEL_MAX_EXPAND_MB); nothing was extracted");
    return OverLimit;
  }
  for (const std::string& name : r.refused) Complain(program, "refused to extract " + name);
  // unzip's 1 is a warning after which everything was extracted.
  if (r.code != 0 && !(kind == ArchiveKind::Zip && r.code == 1)) return r.code;
  // Reaching here with nothing written, for instance because every name was refused, counts as
  // nothing to extract.
  return r.written ? 0 : 11;
}

}  // namespace kavel::standin
