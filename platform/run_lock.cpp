#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos.h"

namespace kavel::dos {

namespace {

constexpr size_t LongestRecord = 512;
// A holder may let go and remove the file between our open and our lock;
// a few tries at the file then at the path are plenty.
constexpr int ReopenTries = 10;

flock WholeFileWriteLock() {
  flock range{};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;
  return range;
}

std::string RecordOf(int fd) {
  std::string text(LongestRecord, '\0');
  ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool SameFile(int fd, const std::string& native) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(native.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
         held.st_dev == named.st_dev;
}

// The holder's record as the file's whole content. Written first and the
// rest cut off after it, never emptied first: ext4 takes a truncation to
// zero for a rewrite in place and writes the file out at its close, which
// made letting go of the node cost a sixth of a millisecond.
bool WriteRecord(int fd, std::string_view record) {
  const std::string text = std::string(record) + "\n";
  return pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

}  // namespace

RunLock::RunLock(RunLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), native_(std::move(other.native_)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    native_ = std::move(other.native_);
  }
  return *this;
}

void RunLock::Release() {
  if (fd_ < 0) return;
  // Removed while still held: a run waiting on this file finds it gone
  // once it gets the lock, and starts again on a new one.
  unlink(native_.c_str());
  close(fd_);
  fd_ = -1;
}

int RunLock::Detach() {
  native_.clear();
  return std::exchange(fd_, -1);
}

dos::Result AdoptRunLock(int fd, std::string_view path, std::string_view record, RunLock& lock) {
  std::string native;
  if (dos::Result e = ToNative(path, native); e.Failed()) return e;
  if (fd < 0 || !SameFile(fd, native)) return LockViolation;
  // Our own open file description already holds the lock, so setting it
  // again succeeds; another's lock on the file makes it fail.
  flock range = WholeFileWriteLock();
  if (fcntl(fd, F_OFD_SETLK, &range) != 0) return LockViolation;
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return ErrorFromErrno(errno);
  if (!WriteRecord(fd, record)) return ErrorFromErrno(errno);
  lock.Release();
  lock.fd_ = fd;
  lock.native_ = native;
  return Ok;
}

dos::Result TakeRunLock(std::string_view path, std::string_view record, RunLock& lock, std::string& holder) {
  holder.clear();
  std::string native;
  if (dos::Result e = ToNative(path, native); e.Failed()) return e;
  for (int attempt = 0; attempt < ReopenTries; ++attempt) {
    int fd = open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return ErrorFromErrno(errno);
    flock range = WholeFileWriteLock();
    if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
      int err = errno;
      holder = RecordOf(fd);
      close(fd);
      errno = err;
      return err == EAGAIN || err == EACCES ? dos::Result{LockViolation} : ErrorFromErrno(err);
    }
    if (!SameFile(fd, native)) {
      close(fd);
      continue;
    }
    if (!WriteRecord(fd, record)) {
      int err = errno;
      close(fd);
      errno = err;
      return ErrorFromErrno(err);
    }
    lock.Release();
    lock.fd_ = fd;
    lock.native_ = native;
    return Ok;
  }
  return LockViolation;
}

bool RunLockHeld(std::string_view path, std::string& holder) {
  holder.clear();
  std::string native;
  if (ToNative(path, native) != Ok) return false;
  int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  flock range = WholeFileWriteLock();
  // The kernel sets l_type to F_UNLCK when the write lock could have been granted; otherwise it
  // describes the lock in the way.
  bool held = fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  if (held) holder = RecordOf(fd);
  close(fd);
  return held;
}

}  // namespace kavel::dos
