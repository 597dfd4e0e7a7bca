// Opening the shared files by kind and mode. Every open lets others open
// the file too; creating, replacing and appending hold the whole-file lock
// until the file is closed.
#include "door/data/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "platform/dos.h"

namespace kavel {
namespace {

constexpr size_t kMaxPath = 79;
constexpr size_t kTextBufferSize = 4096;

std::string CutAtNul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

// Opens without O_TRUNC: a create cuts the file only once it holds the
// lock, so another node's rewrite in progress is never truncated.
uint16_t OpenNative(const std::string& dosPath, int flags, int& fd,
                    dos::PathCache* cache = nullptr) {
  fd = -1;
  std::string native;
  if (uint16_t e = cache ? dos::ToNative(dosPath, native, *cache) : dos::ToNative(dosPath, native))
    return e;
  struct stat st;
  if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;  // the reason the log gives
    return dos::AccessDenied;
  }
  fd = open(native.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return dos::ErrorFromErrno(errno);
  return dos::Ok;
}

// The lock for a writing mode (a failed lock is fatal), the wait for a
// plain open.
void LockOrWait(Context& ctx, int& fd, bool writing, bool& locked, const std::string& path) {
  locked = false;
  if (!writing) {
    SetSharingRetries(ctx, fd);
    return;
  }
  uint16_t e = LockFile(ctx, fd, true);
  if (e != 0) {
    int err = e == dos::LockViolation ? 0 : errno;  // the tries ran out: no system error
    close(fd);
    fd = -1;
    FileErrorFatal(ctx, e, path, err, true);
  }
  locked = ctx.session.ShareLoaded;
}

uint16_t Failed(Context& ctx, uint16_t r, OnFailure onFailure, const std::string& path) {
  if (onFailure == OnFailure::Fatal) FileErrorFatal(ctx, r, path, errno);
  return r;
}

}  // namespace

std::string DataFilePath(const Context& ctx, std::string_view dirOrPath, FileKind kind) {
  const std::string& data = ctx.session.Host.DataDir;
  std::string dir(dirOrPath);
  std::string path;
  switch (kind) {
    case KindUserCtl: path = data + "\\USER" + ".CTL"; break;
    case KindMessageCtl: path = dir + "\\MESSAGE" + ".CTL"; break;
    case KindUserMsgCtl: path = dir + "\\USER_MSG" + ".CTL"; break;
    case KindUserMsgIdx: path = dir + "\\USER_MSG" + ".IDX"; break;
    case KindUserIdx: path = data + "\\USER" + ".IDX"; break;
    case KindUserSettings:
      path = data + "\\KAVELUSR" + "\\" + std::to_string(ctx.hostUser.UserStamp) + ".CTL";
      break;
    case KindControl: path = data + "\\" + "KAVEL" + ".CTL"; break;
    case KindJoins: path = data + "\\JOINS\\" + dir + ".CTL"; break;
    case KindPidFile: path = data + "\\PID_FILE" + ".BBS"; break;
    default: path = CutAtNul(dirOrPath); break;
  }
  // DOS paths are held in 79 characters; a native path is not cut, since
  // Linux directories are often longer and a cut one names another file.
  if (path.size() > kMaxPath && path[0] != '/') path.resize(kMaxPath);
  return path;
}

uint16_t OpenData(Context& ctx, DataFile& file, uint16_t recordSize,
                  std::string_view dirOrPath, FileKind kind, DataMode mode, OnFailure onFailure) {
  // Reopening closes first (and so lets go of a lock), as Reset does.
  if (file.IsOpen()) CloseData(ctx, file);
  std::string built = DataFilePath(ctx, dirOrPath, kind);
  file = DataFile{};
  file.RecordSize = recordSize;
  file.Path = built;
  // Open-or-create looks for a normal file first, as a directory search does.
  bool create = mode == CreateNew || (mode == OpenOrCreate && !dos::FileExists(file.Path));
  int fd;
  uint16_t r = OpenNative(file.Path, O_RDWR | (create ? O_CREAT : 0), fd);
  if (r != 0) return Failed(ctx, r, onFailure, file.Path);
  bool locked;
  LockOrWait(ctx, fd, mode != OpenExisting, locked, file.Path);
  if (mode == CreateNew && ftruncate(fd, 0) != 0) {
    r = dos::ErrorFromErrno(errno);
    if (locked) LockFile(ctx, fd, false);
    close(fd);
    return Failed(ctx, r, onFailure, file.Path);
  }
  file.Handle = fd;
  file.Locked = locked;
  return 0;
}

namespace {

uint16_t OpenTextFile(Context& ctx, TextFile& file, std::string_view path, TextMode mode, OnFailure onFailure,
                      dos::PathCache* cache) {
  std::string given = CutAtNul(path);
  if (file.IsOpen()) CloseText(ctx, file);
  file = TextFile{};
  file.Path = given;
  int flags = mode == TextCreate ? (O_WRONLY | O_CREAT) : mode == TextAppend ? (O_RDWR | O_APPEND) : O_RDONLY;
  int fd;
  uint16_t r = OpenNative(file.Path, flags, fd, cache);
  if (r != 0) return Failed(ctx, r, onFailure, file.Path);
  bool locked;
  LockOrWait(ctx, fd, mode != TextRead, locked, file.Path);
  r = 0;
  if (mode == TextCreate && ftruncate(fd, 0) != 0) r = dos::ErrorFromErrno(errno);
  if (mode == TextAppend) {
    // Appending writes over a closing Ctrl-Z, as DOS text files end.
    off_t end = lseek(fd, 0, SEEK_END);
    char last = 0;
    if (end > 0 && pread(fd, &last, 1, end - 1) == 1 && last == 0x1A && ftruncate(fd, end - 1) != 0)
      r = dos::ErrorFromErrno(errno);
  }
  if (r != 0) {
    if (locked) LockFile(ctx, fd, false);
    close(fd);
    return Failed(ctx, r, onFailure, file.Path);
  }
  file.Handle = fd;
  file.Locked = locked;
  try {
    file.ReadBuffer.reserve(kTextBufferSize);
    file.WriteBuffer.reserve(kTextBufferSize);
    file.OwnBuffer = true;
  } catch (const std::bad_alloc&) {
    file.OwnBuffer = false;  // unbuffered writes still work
  }
  return 0;
}

}  // namespace

uint16_t OpenText(Context& ctx, TextFile& file, std::string_view path, TextMode mode, OnFailure onFailure) {
  return OpenTextFile(ctx, file, path, mode, onFailure, nullptr);
}

uint16_t OpenText(Context& ctx, TextFile& file, std::string_view path, TextMode mode, OnFailure onFailure,
                  dos::PathCache& cache) {
  return OpenTextFile(ctx, file, path, mode, onFailure, &cache);
}

void CloseData(Context& ctx, DataFile& file) {
  if (file.Handle >= 0) {
    if (file.Locked) LockFile(ctx, file.Handle, false);
    close(file.Handle);
  }
  file.Handle = -1;
  file.Locked = false;
}

void CloseText(Context& ctx, TextFile& file) {
  if (file.Handle >= 0) {
    file.Flush();
    if (file.Locked) LockFile(ctx, file.Handle, false);
    close(file.Handle);
  }
  file.Handle = -1;
  file.Locked = false;
  file.OwnBuffer = false;
  file.ReadBuffer = {};
  file.WriteBuffer = {};
  file.ReadPos = 0;
  file.Eof = false;
}

uint16_t LockFile(Context& ctx, int handle, bool lock) {
  if (!ctx.session.ShareLoaded) return 0;
  // The sharing retries of DOS are the lock's own patient tries here.
  return dos::LockWholeFile(handle, lock, ctx.session.SharingRetries);
}

void SetSharingRetries(Context& ctx, int handle) {
  // Linux keeps no retry count per file: a plain open instead waits out
  // another open's lock now, for as long as DOS would have retried.
  if (!ctx.session.ShareLoaded) return;
  dos::WaitUnlocked(handle, ctx.session.SharingRetries);
}

bool ReadTextLines(Context& ctx, std::string_view path, std::vector<std::string>& lines) {
  lines.clear();
  TextFile file;
  if (OpenText(ctx, file, path, TextRead, OnFailure::Report) != 0) return false;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  CloseText(ctx, file);
  return true;
}

}  // namespace kavel
