// A second process that holds the whole-file lock on a file, as another
// node of the board would while it rewrites the file.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kavel::test {

class LockHolder {
 public:
  // Locks `native` in a child; returns once the lock is held. The child
  // lets go after `holdMs`, or at Release() / destruction.
  LockHolder(const std::string& native, int holdMs) {
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      int fd = open(native.c_str(), O_RDWR);
      flock range{};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      char ok = (fd >= 0 && fcntl(fd, F_OFD_SETLK, &range) == 0) ? 'L' : 'E';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      // Wait for the parent's word, or for the hold time to pass.
      fd_set set;
      FD_ZERO(&set);
      FD_SET(done[0], &set);
      timeval limit{holdMs / 1000, (holdMs % 1000) * 1000};
      select(done[0] + 1, &set, nullptr, nullptr, &limit);
      _exit(0);  // closing the descriptor drops the lock
    }
    close(ready[1]);
    close(done[0]);
    release_ = done[1];
    char ok = 0;
    locked_ = read(ready[0], &ok, 1) == 1 && ok == 'L';
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  bool locked() const { return locked_; }
  void Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

// True when an open of the file (other than a fresh one) holds a write lock.
inline bool LockedByOther(const std::string& native) {
  int fd = open(native.c_str(), O_RDONLY);
  if (fd < 0) return false;
  flock range{};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  bool locked = fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  close(fd);
  return locked;
}

}  // namespace kavel::test
