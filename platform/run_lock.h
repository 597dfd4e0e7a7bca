// A lock one run holds for its whole life on something only one run may
// use at a time (a node's work directory): an open-file-description write
// lock on a small file beside it, which records who holds it. The lock
// goes with the descriptor, so a run that dies lets go at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace kavel::dos {

class RunLock {
 public:
  RunLock() = default;
  ~RunLock() { Release(); }
  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // The descriptor that holds the lock, for a child that takes the lock
  // over; -1 when not held.
  int Descriptor() const { return fd_; }
  // Lets go of the descriptor without removing the file or closing it: a
  // child that inherited it holds the lock now.
  int Detach();
  // Removes the file, then lets go of the lock; nothing when not held.
  void Release();

 private:
  friend Result TakeRunLock(std::string_view, std::string_view, RunLock&, std::string&);
  friend Result AdoptRunLock(int, std::string_view, std::string_view, RunLock&);
  int fd_ = -1;
  std::string native_;
};

// One try at the lock file at `path` (DOS or native form; made when it is
// not there). Ok: taken, and `record` is written into the file. 33: another
// run holds it, and `holder` gets what that run recorded (empty when it
// recorded nothing yet). Any other DOS error: the file cannot be made or
// locked (err keeps the errno).
Result TakeRunLock(std::string_view path, std::string_view record, RunLock& lock, std::string& holder);

// Takes over the lock that a front end took for this run and handed down
// as descriptor `fd`: only when it is the lock file at `path` and the lock
// is held through it. Ok: held now, with `record` written; LockViolation
// when the descriptor is not such a lock.
Result AdoptRunLock(int fd, std::string_view path, std::string_view record, RunLock& lock);

// Whether a run holds the lock file at `path`, without taking it or
// making the file; `holder` gets its record when one does.
bool RunLockHeld(std::string_view path, std::string& holder);

}  // namespace kavel::dos
