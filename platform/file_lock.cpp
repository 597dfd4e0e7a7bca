// The whole-file lock: an open-file-description lock, so it belongs to one
// open of the file (as a DOS lock belongs to its handle) and is released
// when that descriptor is closed.
//
// A conflict is waited out without a fixed pause: a waiter looks again
// after a few microseconds, more and more rarely, for a short while (a post
// holds its lock for microseconds, less than a sleeping waiter takes to be
// woken), then waits in the kernel's queue (F_OFD_SETLKW), bounded by a
// timer whose signal breaks the wait off. DOS's retry count becomes the
// time its tries took.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>

#include "platform/dos.h"

namespace kavel::dos {
namespace {

using Clock = std::chrono::steady_clock;

// One DOS try and its pause: the time bound of `tries` tries.
constexpr std::chrono::milliseconds TryPause{1};
// A lock is held for a few microseconds (a post's header and text), far
// less than a sleeping waiter takes to be woken: a waiter first tries
// again for this long before it sleeps in the kernel's queue. Eight nodes
// posting into one base wait for each other's posts for a tenth of a
// millisecond, sometimes several: a waiter asleep in the queue would make
// every release of the lock wake it (several microseconds, under the lock).
constexpr std::chrono::microseconds SpinFor{1000};
constexpr std::chrono::nanoseconds SpinPause{1000};  // doubled after each look, up to
constexpr std::chrono::nanoseconds SpinPauseMax{4000};
// How often the timer breaks into a wait to look at the clock: the bound
// is kept to within this, and a signal that came before the wait began
// cannot leave it waiting for good.
constexpr std::chrono::milliseconds TimerPeriod{10};

flock WholeFile(short type) {
  flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;  // to the end of the file, however far it grows
  range.l_pid = 0;
  return range;
}

bool IsConflict(int err) { return err == EAGAIN || err == EACCES || err == EINTR; }

int TimeoutSignal() { return SIGRTMAX - 1; }

void BreakWait(int) {}  // the signal's only work is to end the fcntl with EINTR

// Without SA_RESTART, so that a waiting fcntl returns at the signal.
void InstallBreakHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action{};
    action.sa_handler = BreakWait;
    sigemptyset(&action.sa_mask);
    sigaction(TimeoutSignal(), &action, nullptr);
  });
}

timespec Span(std::chrono::nanoseconds ns) {
  return timespec{static_cast<time_t>(ns.count() / 1'000'000'000), static_cast<long>(ns.count() % 1'000'000'000)};
}

// A timer that sends this thread the break signal every TimerPeriod (the
// first time after `first`), with the signal let through meanwhile.
class WaitTimer {
 public:
  explicit WaitTimer(std::chrono::nanoseconds first) {
    InstallBreakHandler();
    sigset_t signal;
    sigemptyset(&signal);
    sigaddset(&signal, TimeoutSignal());
    masked_ = pthread_sigmask(SIG_UNBLOCK, &signal, &old_) == 0;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = TimeoutSignal();
    event._sigev_un._tid = gettid();  // glibc names no macro for it
    if (timer_create(CLOCK_MONOTONIC, &event, &id_) != 0) return;
    itimerspec when{};
    when.it_value = Span(std::max<std::chrono::nanoseconds>(first, std::chrono::microseconds(1)));
    when.it_interval = Span(TimerPeriod);
    armed_ = timer_settime(id_, 0, &when, nullptr) == 0;
    if (!armed_) timer_delete(id_);
  }
  ~WaitTimer() {
    if (armed_) timer_delete(id_);
    if (masked_) pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  WaitTimer(const WaitTimer&) = delete;
  WaitTimer& operator=(const WaitTimer&) = delete;
  bool Armed() const { return armed_; }

 private:
  timer_t id_{};
  sigset_t old_{};
  bool armed_ = false;
  bool masked_ = false;
};

// One try at a lock of `type` on the whole file: 0, LockViolation while
// another open holds a conflicting one, or the system's error.
dos::Result TryLock(int fd, short type) {
  flock range = WholeFile(type);
  if (fcntl(fd, F_OFD_SETLK, &range) == 0) return Ok;
  if (IsConflict(errno)) return LockViolation;
  return ErrorFromErrno(errno);
}

// Whether another open holds a write lock on the file (an error: no).
bool LockedByOther(int fd) {
  flock range = WholeFile(F_RDLCK);
  return fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

void Pause(std::chrono::nanoseconds span) {
  const auto until = Clock::now() + span;
  while (Clock::now() < until) {
  }
}

// Asks `done` again after growing pauses, for SpinFor at most (and not
// past `deadline`): true as soon as it says so. `meanwhile` (if any) runs
// before each look.
template <class Done>
bool Spin(Clock::time_point deadline, Done done, const std::function<void()>& meanwhile = nullptr) {
  std::chrono::nanoseconds pause = SpinPause;
  for (const auto end = std::min(Clock::now() + SpinFor, deadline); Clock::now() < end;) {
    Pause(pause);
    if (meanwhile) meanwhile();
    if (done()) return true;
    pause = std::min(pause * 2, SpinPauseMax);
  }
  return false;
}

// Waits in the kernel's queue for a lock of `type` until `deadline`: 0,
// LockViolation when the time ran out, or the system's error.
dos::Result TakeBy(int fd, short type, Clock::time_point deadline) {
  if (Clock::now() >= deadline) return LockViolation;
  WaitTimer timer(std::min<Clock::duration>(deadline - Clock::now(), TimerPeriod));
  for (;;) {
    if (timer.Armed()) {
      flock range = WholeFile(type);
      if (fcntl(fd, F_OFD_SETLKW, &range) == 0) return Ok;
      if (errno != EINTR) return ErrorFromErrno(errno);
    } else {
      // No timer to be had: short tries instead.
      timespec pause = Span(std::chrono::microseconds(50));
      nanosleep(&pause, nullptr);
      if (dos::Result r = TryLock(fd, type); r != LockViolation) return r;
    }
    if (Clock::now() >= deadline) return LockViolation;
  }
}

// The end of a wait of `tries` tries.
Clock::time_point Deadline(int tries) { return Clock::now() + TryPause * (tries - 1); }

}  // namespace

dos::Result LockWholeFile(int fd, bool lock, int tries, const std::function<void()>& meanwhile) {
  if (!lock) {
    flock range = WholeFile(F_UNLCK);
    fcntl(fd, F_OFD_SETLK, &range);
    return Ok;
  }
  Result r = TryLock(fd, F_WRLCK);
  if (r != LockViolation || tries <= 1) return r;
  const auto deadline = Deadline(tries);
  if (Spin(deadline, [&] { return (r = TryLock(fd, F_WRLCK)) != LockViolation; }, meanwhile)) return r;
  return TakeBy(fd, F_WRLCK, deadline);
}

bool WaitUnlocked(int fd, int tries) {
  if (!LockedByOther(fd)) return true;
  if (tries <= 1) return false;
  // Looking takes no lock, so it never stands in a writer's way.
  const auto deadline = Deadline(tries);
  if (Spin(deadline, [&] { return !LockedByOther(fd); })) return true;
  // A read lock is granted once no other open holds a write lock; it is
  // let go at once (this descriptor held none before: the other's write
  // lock excluded that).
  const Result r = TakeBy(fd, F_RDLCK, deadline);
  if (r == Ok) {
    flock range = WholeFile(F_UNLCK);
    fcntl(fd, F_OFD_SETLK, &range);
  }
  return r != LockViolation;  // another error (a descriptor not open for reading): go on
}

}  // namespace kavel::dos
