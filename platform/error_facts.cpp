// The Linux side of a DOS error, for the sysop: the native path the door
// used and the system's reason, or the drive mapping that is missing.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace kavel::dos {

namespace {

// The system's words for a DOS error that no errno came with (a short
// read, the lock's tries running out).
std::string ReasonForCode(uint16_t code) {
  switch (code) {
    case FileNotFound:
    case PathNotFound: return std::strerror(ENOENT);
    case AccessDenied: return std::strerror(EACCES);
    case WriteProtect: return std::strerror(EROFS);
    case DiskFull: return std::strerror(ENOSPC);
    case LockViolation: return "locked by another process";
    case SharingViolation: return std::strerror(EBUSY);
    case ReadFault: return "the file ends before the record";  // a short read
    default: return "DOS error " + std::to_string(code);
  }
}

char DriveLetterOf(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return detail::FoldCase(path[0]);
  return 0;
}

// A path whose directories do not all exist, in the native form it would
// have: the drive's directory and the components as given.
std::string SpelledNative(std::string_view path) {
  char letter = DriveLetterOf(path);
  if (letter == 0) return std::string(path);
  std::string native = detail::DriveRoot(letter);
  for (const std::string& part : detail::SplitComponents(path.substr(2))) native = detail::JoinNative(native, part);
  return native;
}

// For a path that is not there: the deepest directory of it that is, and
// the first name it lacks ("/srv/gt holds no GT"), so that a drive mapped
// one level off shows where the door looked. Empty when it cannot tell.
std::string WhereLooked(std::string_view path) {
  char letter = DriveLetterOf(path);
  if (letter == 0) return {};
  std::string dir = detail::DriveRoot(letter);
  if (dir.empty()) return {};
  const std::string drive = "drive " + std::string(1, letter) + ": is " + dir;
  struct stat root;
  if (stat(dir.c_str(), &root) != 0) return drive + ", which does not exist";
  if (!S_ISDIR(root.st_mode)) return drive + ", which is not a directory";
  for (const std::string& part : detail::SplitComponents(path.substr(2))) {
    if (part == "." || part == "..") return {};
    std::string entry = detail::MatchEntry(dir, part);
    struct stat st;
    if (entry.empty() || stat(detail::JoinNative(dir, entry).c_str(), &st) != 0) return drive + "; " + dir + " holds no " + part;
    if (!S_ISDIR(st.st_mode)) return {};
    dir = detail::JoinNative(dir, entry);
  }
  return {};
}

}  // namespace

std::string UnmappedDriveNote(std::string_view path) {
  char letter = DriveLetterOf(path);
  if (letter < 'A' || letter > 'Z' || !detail::DriveRoot(letter).empty()) return {};
  std::string var = std::string("DOS_DRIVE_") + letter;
  return "Drive " + std::string(1, letter) + ": is not mapped: set " + var +
         " to the Linux directory (an absolute path) that stands for it";
}

std::string NativeSpelling(std::string_view path) {
  if (!UnmappedDriveNote(path).empty()) return {};
  std::string native;
  if (path.empty() || ToNative(path, native) != Ok) native = SpelledNative(path);
  return native;
}

std::string ErrorFacts(std::string_view path, Result code, int err) {
  std::string note = UnmappedDriveNote(path);
  if (!note.empty()) return note;
  const std::string native = NativeSpelling(path);
  std::string reason = err != 0 && ErrorFromErrno(err) == code ? std::strerror(err) : ReasonForCode(code.Code());
  if (code == FileNotFound || code == PathNotFound)
    if (std::string where = WhereLooked(path); !where.empty()) reason += " (" + where + ")";
  return native + ": " + reason;
}

}  // namespace kavel::dos
