// Directory and file operations on DOS paths, with DOS error numbers.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace kavel::dos {

// Several errno values share one DOS number, so the result cannot be turned back into the errno.
// Callers pass errno straight after the failing call, before another call can overwrite it.
dos::Result ErrorFromErrno(int err) {
  switch (err) {
    case 0: return Ok;
    case ENOENT: return FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return PathNotFound;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EXDEV: return AccessDenied;
    case EBADF: return InvalidHandle;
    case ENOMEM: return InsufficientMemory;
    case EROFS: return WriteProtect;
    case ETXTBSY:
    case EBUSY: return SharingViolation;
    case EAGAIN: return LockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DiskFull;
    case EEXIST: return FileAlreadyExists;
    default: return GeneralFailure;
  }
}

namespace {

bool StatNative(std::string_view path, struct stat& st) {
  std::string native;
  // Spelt as on disk, the look-up would name that path too: one stat.
  if (ExactNativePath(path, native) && stat(native.c_str(), &st) == 0) return true;
  // This second attempt serves names whose case differs on disk and paths ExactNativePath
  // declines, such as relative ones.
  if (ToNative(path, native) != Ok) return false;
  return stat(native.c_str(), &st) == 0;
}

}  // namespace

dos::Result MakeDir(std::string_view path) {
  std::string native;
  // A missing last component is no error to ToNative, which is what lets a new directory's name
  // through. A missing parent fails here with PathNotFound.
  if (dos::Result e = ToNative(path, native); e.Failed()) return e;
  if (mkdir(native.c_str(), 0777) == 0) return Ok;
  // DOS answers "access denied" for a name that is already taken.
  return errno == EEXIST ? dos::Result{AccessDenied} : ErrorFromErrno(errno);
}

dos::Result RemoveDir(std::string_view path) {
  std::string native;
  if (dos::Result e = ToNative(path, native); e.Failed()) return e;
  if (rmdir(native.c_str()) == 0) return Ok;
  // For a directory, ENOENT has to read as PathNotFound; the shared mapping would say
  // FileNotFound.
  return errno == ENOENT ? dos::Result{PathNotFound} : ErrorFromErrno(errno);
}

dos::Result DeleteFile(std::string_view path) {
  std::string native;
  if (dos::Result e = ToNative(path, native); e.Failed()) return e;
  struct stat st;
  // lstat looks at the name itself, so a link to a directory passes this test and unlink removes
  // only the link.
  if (lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return AccessDenied;
  if (unlink(native.c_str()) == 0) return Ok;
  return ErrorFromErrno(errno);
}

dos::Result RenameFile(std::string_view from, std::string_view to) {
  std::string source, target;
  if (dos::Result e = ToNative(from, source); e.Failed()) return e;
  if (dos::Result e = ToNative(to, target); e.Failed()) return e;
  struct stat st;
  // The source is checked before the target, so a missing source is reported as such even when the
  // target name is taken.
  if (lstat(source.c_str(), &st) != 0) return ErrorFromErrno(errno);
  // ToNative ignores case for existing names, so with user.ctl on disk a rename to USER.CTL
  // resolves both names to the same native path.
  if (target != source) {
    // DOS never replaces an existing file by a rename.
    if (lstat(target.c_str(), &st) == 0) return AccessDenied;
  } else {
    // Only the spelling changes: rename to the name as given.
    std::string given = detail::SplitComponents(to).back();
    size_t slash = source.rfind('/');
    // The directory part stays as resolved and only the last component takes the new spelling:
    // /srv/gt/user.ctl becomes /srv/gt/USER.CTL.
    target = source.substr(0, slash + 1) + given;
    if (target == source) return Ok;
  }
  if (std::rename(source.c_str(), target.c_str()) == 0) return Ok;
  return ErrorFromErrno(errno);
}

dos::Result ReplaceFile(std::string_view from, std::string_view to) {
  std::string source, target;
  if (dos::Result e = ToNative(from, source); e.Failed()) return e;
  if (dos::Result e = ToNative(to, target); e.Failed()) return e;
  // Unlike RenameFile, this makes no check for an existing target, since rename replaces it
  // atomically. A target found in another case keeps its spelling on disk.
  if (std::rename(source.c_str(), target.c_str()) == 0) return Ok;
  return ErrorFromErrno(errno);
}

bool FileExists(std::string_view path) {
  struct stat st;
  return StatNative(path, st) && S_ISREG(st.st_mode);
}

bool FileExists(std::string_view path, NameCache& names) {
  std::string native;
  struct stat st;
  // Once the exact spelling exists its type settles the answer, so a directory of that name gives
  // false without using the listings.
  if (ExactNativePath(path, native) && stat(native.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  return ToNative(path, native, names) == Ok && stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return StatNative(path, st) && S_ISDIR(st.st_mode);
}

uint64_t FreeDiskSpace(std::string_view path) {
  std::string native;
  if (ToNative(path, native) != Ok) return 0;
  struct statvfs vfs;
  if (statvfs(native.c_str(), &vfs) != 0) {
    // A file not yet created: ask for its directory.
    size_t slash = native.rfind('/');
    // For a file directly under the root, the part before the slash would be empty, so "/" is
    // named outright.
    std::string dir = slash == 0 ? "/" : native.substr(0, slash);
    if (slash == std::string::npos || statvfs(dir.c_str(), &vfs) != 0) return 0;
  }
  // f_bavail counts blocks open to unprivileged users, in units of f_frsize: 1000 blocks of 4096
  // give 4096000 bytes. The cast makes the product 64 bits wide.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

time_t FileTime(std::string_view path) {
  struct stat st;
  // A directory's time is returned as well, since only the look-up is tested and not the type.
  if (!StatNative(path, st)) return 0;
  return st.st_mtime;
}

}  // namespace kavel::dos
