// Opening the shared files by kind and mode. Every open lets others open
// the file too; creating, replacing and appending hold the whole-file lock
// until the file is closed.
#include "door/data/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "platform/dos.h"

namespace kavel {
namespace {

// What a failed open does: end the call, or hand the DOS error back.
enum class OnFailure : uint8_t { Report, Fatal };

constexpr size_t MaxPath = 79;
constexpr size_t TextBufferSize = 4096;

std::string CutAtNul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

// Opens a native path found without the look-up; false (nothing open)
// when it does not open as a file, and the look-up gives the answer.
bool OpenFound(const std::string& native, int flags, int& fd) {
  fd = open(native.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if ((flags & O_ACCMODE) == O_RDONLY && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    fd = -1;
    return false;
  }
  return true;
}

// A name spelt as it is on disk, in the directory of the last open: the
// open alone finds it, as the look-up would (the exact spelling wins
// there). Anything else (another spelling, a directory gone) is left to
// the look-up. Not for creating: that must not make a second spelling.
bool OpenInKeptDir(const dos::PathCache& dir, const std::string& dosPath, int flags, int& fd) {
  if (dir.NativeDir.empty() || dosPath.size() <= dir.DosDir.size() ||
      dosPath.compare(0, dir.DosDir.size(), dir.DosDir) != 0)
    return false;
  std::string_view name = std::string_view(dosPath).substr(dir.DosDir.size());
  if (name.find_first_of("\\/") != std::string_view::npos || name == "." || name == "..")
    return false;
  return OpenFound(dir.NativeDir + "/" + std::string(name), flags, fd);
}

// A path spelt exactly as on disk opens without a look-up.
bool OpenExact(const std::string& dosPath, int flags, int& fd) {
  std::string native;
  return dos::ExactNativePath(dosPath, native) && OpenFound(native, flags, fd);
}

// Opens without O_TRUNC: a create cuts the file only once it holds the
// lock, so another node's rewrite in progress is never truncated.
// `orCreate`: a file found under no spelling is made under the one given
// (from the one look-up that found none).
dos::Result OpenNative(Context& ctx, const std::string& dosPath, int flags, int& fd,
                       dos::PathCache* cache = nullptr, bool orCreate = false) {
  fd = -1;
  std::string native;
  // Consecutive opens are mostly in one directory (a conference's files).
  dos::PathCache& dir = cache ? *cache : ctx.fileNames.Recent;
  if (!(flags & O_CREAT) && (OpenInKeptDir(dir, dosPath, flags, fd) || OpenExact(dosPath, flags, fd)))
    return dos::Ok;
  if (dos::Result e = dos::ToNative(dosPath, native, dir, &ctx.fileNames); e.Failed()) return e;
  if (orCreate) flags |= O_CREAT;
  // A directory is "access denied": opens for writing fail on it by
  // themselves (EISDIR), a read-only open is asked afterwards.
  fd = open(native.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return dos::ErrorFromErrno(errno);
  struct stat st;
  if ((flags & O_ACCMODE) == O_RDONLY && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    fd = -1;
    errno = EISDIR;  // the reason the log gives
    return dos::AccessDenied;
  }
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
  dos::Result e = LockFile(ctx, fd, true);
  if (e.Failed()) {
    int err = e == dos::LockViolation ? 0 : errno;  // the tries ran out: no system error
    close(fd);
    fd = -1;
    FileErrorFatal(ctx, e, path, err, true);
  }
  locked = ctx.session.ShareLoaded;
}

// A poster's reads leave the file's access time alone (where the door's
// user owns the file; elsewhere they update it as before): with relatime
// the first read after every change writes the inode, which the posts of
// the other nodes, under the lock, then wait for.
void KeepAccessTime(int fd, int flags) { (void)fcntl(fd, F_SETFL, (flags & O_APPEND) | O_NOATIME); }

dos::Result Failed(Context& ctx, dos::Result r, OnFailure onFailure, const std::string& path) {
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
  if (path.size() > MaxPath && path[0] != '/') path.resize(MaxPath);
  return path;
}

namespace {

// Empties a file just opened for writing. One that is empty already (as
// files created anew are) is left alone: ext4 takes a truncation to zero
// for a rewrite in place and writes the file out at its close, which for a
// 32 MB MESSAGES.DAT costs more than building it.
dos::Result EmptyFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size == 0) return dos::Ok;
  return ftruncate(fd, 0) == 0 ? dos::Ok : dos::ErrorFromErrno(errno);
}

dos::Result OpenDataFile(Context& ctx, DataFile& file, uint16_t recordSize,
                         std::string_view dirOrPath, FileKind kind, DataMode mode, OnFailure onFailure) {
  // Reopening closes first (and so lets go of a lock), as Reset does.
  if (file.IsOpen()) CloseData(ctx, file);
  std::string built = DataFilePath(ctx, dirOrPath, kind);
  file = DataFile{};
  file.RecordSize = recordSize;
  file.Path = built;
  // Open-or-create opens what is there and creates only what is not (a
  // directory of that name fails either way, as access denied).
  int fd;
  dos::Result r = OpenNative(ctx, file.Path, O_RDWR | (mode == CreateNew ? O_CREAT : 0), fd, nullptr,
                             mode == OpenOrCreate);
  if (r.Failed()) return Failed(ctx, r, onFailure, file.Path);
  bool locked = false;
  if (mode != OpenToLock)
    LockOrWait(ctx, fd, mode != OpenExisting, locked, file.Path);
  else
    KeepAccessTime(fd, O_RDWR);
  if (mode == CreateNew && (r = EmptyFile(fd)).Failed()) {
    if (locked) (void)LockFile(ctx, fd, false);  // the close lets go of it anyway
    close(fd);
    return Failed(ctx, r, onFailure, file.Path);
  }
  file.Handle = fd;
  file.Locked = locked;
  return dos::Ok;
}

dos::Result OpenTextFile(Context& ctx, TextFile& file, std::string_view path, TextMode mode, OnFailure onFailure,
                      dos::PathCache* cache) {
  std::string given = CutAtNul(path);
  if (file.IsOpen()) CloseText(ctx, file);
  // A reader going from file to file keeps its read buffer.
  std::unique_ptr<char[]> readBuffer = std::move(file.ReadBuffer);
  file = TextFile{};
  file.ReadBuffer = std::move(readBuffer);
  file.Path = given;
  int flags = mode == TextCreate ? (O_WRONLY | O_CREAT) : mode == TextAppend ? (O_RDWR | O_APPEND) : O_RDONLY;
  int fd;
  dos::Result r = OpenNative(ctx, file.Path, flags, fd, cache);
  if (r.Failed()) return Failed(ctx, r, onFailure, file.Path);
  bool locked;
  LockOrWait(ctx, fd, mode != TextRead, locked, file.Path);
  r = dos::Ok;
  if (mode == TextCreate) r = EmptyFile(fd);
  if (mode == TextAppend) {
    // Appending writes over a closing Ctrl-Z, as DOS text files end.
    off_t end = lseek(fd, 0, SEEK_END);
    char last = 0;
    if (end > 0 && pread(fd, &last, 1, end - 1) == 1 && last == 0x1A && ftruncate(fd, end - 1) != 0)
      r = dos::ErrorFromErrno(errno);
  }
  if (r.Failed()) {
    if (locked) (void)LockFile(ctx, fd, false);  // the close lets go of it anyway
    close(fd);
    return Failed(ctx, r, onFailure, file.Path);
  }
  file.Handle = fd;
  file.Locked = locked;
  try {
    if (mode != TextRead) file.WriteBuffer.reserve(TextBufferSize);
    file.OwnBuffer = true;
  } catch (const std::bad_alloc&) {
    file.OwnBuffer = false;  // unbuffered writes still work
  }
  return dos::Ok;
}

}  // namespace

dos::Result OpenData(Context& ctx, DataFile& file, uint16_t recordSize,
                  std::string_view dirOrPath, FileKind kind, DataMode mode) {
  return OpenDataFile(ctx, file, recordSize, dirOrPath, kind, mode, OnFailure::Report);
}

void OpenDataOrFail(Context& ctx, DataFile& file, uint16_t recordSize,
                    std::string_view dirOrPath, FileKind kind, DataMode mode) {
  (void)OpenDataFile(ctx, file, recordSize, dirOrPath, kind, mode, OnFailure::Fatal);  // Ok: a failure ended the call
}

namespace {

void ReserveWriteBuffer(TextFile& file) {
  try {
    file.WriteBuffer.reserve(TextBufferSize);
    file.OwnBuffer = true;
  } catch (const std::bad_alloc&) {
    file.OwnBuffer = false;  // unbuffered writes still work
  }
}

}  // namespace

dos::Result OpenTextToAppendLater(Context& ctx, TextFile& file, std::string_view path) {
  std::string given = CutAtNul(path);
  if (file.IsOpen()) CloseText(ctx, file);
  file = TextFile{};
  file.Path = given;
  int fd;
  // The file is looked up as it is first; only a missing one is made.
  dos::Result r = OpenNative(ctx, file.Path, O_RDWR | O_APPEND, fd, nullptr, true);
  if (r.Failed()) return r;
  KeepAccessTime(fd, O_RDWR | O_APPEND);
  file.Handle = fd;
  ReserveWriteBuffer(file);
  return dos::Ok;
}

bool OpenTextToAppendIfThere(Context& ctx, TextFile& file, std::string_view path) {
  std::string given = CutAtNul(path);
  if (file.IsOpen()) CloseText(ctx, file);
  file = TextFile{};
  file.Path = given;
  const int flags = O_RDWR | O_APPEND;
  int fd = -1;
  if (!OpenInKeptDir(ctx.fileNames.Recent, given, flags, fd) && !OpenExact(given, flags, fd)) return false;
  KeepAccessTime(fd, flags);
  file.Handle = fd;
  ReserveWriteBuffer(file);
  return true;
}

void LockTextForAppend(Context& ctx, TextFile& file) {
  if (file.Locked) return;
  dos::Result e = LockFile(ctx, file.Handle, true);
  if (e.Failed()) FileErrorFatal(ctx, e, file.Path, e == dos::LockViolation ? 0 : errno, true);
  file.Locked = ctx.session.ShareLoaded;
}

dos::Result OpenText(Context& ctx, TextFile& file, std::string_view path, TextMode mode) {
  return OpenTextFile(ctx, file, path, mode, OnFailure::Report, nullptr);
}

void OpenTextOrFail(Context& ctx, TextFile& file, std::string_view path, TextMode mode) {
  (void)OpenTextFile(ctx, file, path, mode, OnFailure::Fatal, nullptr);  // Ok: a failure ended the call
}

dos::Result OpenText(Context& ctx, TextFile& file, std::string_view path, TextMode mode,
                  dos::PathCache& cache) {
  return OpenTextFile(ctx, file, path, mode, OnFailure::Report, &cache);
}

// The lock is an open-file-description lock: the close of the door's only
// descriptor of the open releases it, so no unlock is asked for before
// (which would cost a posting node a call while others wait for it).
void CloseData(Context&, DataFile& file) {
  if (file.Handle >= 0) close(file.Handle);
  file.Handle = -1;
  file.Locked = false;
}

void CloseText(Context&, TextFile& file) {
  if (file.Handle >= 0) {
    (void)file.Flush();  // not reported here: callers that care flush first
    close(file.Handle);
  }
  file.Handle = -1;
  file.Locked = false;
  file.OwnBuffer = false;
  file.WriteBuffer = {};
  file.ReadPos = 0;
  file.ReadEnd = 0;
  file.ReadOffset = 0;
  file.Eof = false;
}

dos::Result LockFile(Context& ctx, int handle, bool lock, const std::function<void()>& meanwhile) {
  if (!ctx.session.ShareLoaded) return dos::Ok;
  // The sharing retries of DOS are the lock's own patient tries here.
  return dos::LockWholeFile(handle, lock, ctx.session.SharingRetries, meanwhile);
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
  if (OpenText(ctx, file, path, TextRead).Failed()) return false;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  CloseText(ctx, file);
  return true;
}

}  // namespace kavel
