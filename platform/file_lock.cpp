// The whole-file lock: an open-file-description lock, so it belongs to one
// open of the file (as a DOS lock belongs to its handle) and is released
// when that descriptor is closed.
//
// A conflict is waited out in the kernel (F_OFD_SETLKW), so a waiter has
// the lock the moment its holder lets go: posts into one conference follow
// each other without a gap. The wait is bounded by a timer whose signal
// breaks it off; DOS's retry count becomes the time those tries took.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "platform/dos.h"

namespace kavel::dos {
namespace {

using Clock = std::chrono::steady_clock;

// One DOS try and its pause: the time bound of `tries` tries.
constexpr std::chrono::milliseconds TryPause{1};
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

// Takes a lock of `type` on the whole file, waiting for a conflicting one
// to go for as long as `tries` tries would have. 0, LockViolation when the
// time ran out, or the system's error.
uint16_t TakeWithin(int fd, short type, int tries) {
  flock range = WholeFile(type);
  if (fcntl(fd, F_OFD_SETLK, &range) == 0) return Ok;
  if (!IsConflict(errno)) return ErrorFromErrno(errno);
  if (tries <= 1) return LockViolation;
  const auto bound = TryPause * (tries - 1);
  const auto deadline = Clock::now() + bound;
  WaitTimer timer(std::min<Clock::duration>(bound, TimerPeriod));
  for (;;) {
    if (timer.Armed()) {
      range = WholeFile(type);
      if (fcntl(fd, F_OFD_SETLKW, &range) == 0) return Ok;
      if (errno != EINTR) return ErrorFromErrno(errno);
    } else {
      // No timer to be had: short tries instead.
      timespec pause = Span(std::chrono::microseconds(50));
      nanosleep(&pause, nullptr);
      range = WholeFile(type);
      if (fcntl(fd, F_OFD_SETLK, &range) == 0) return Ok;
      if (!IsConflict(errno)) return ErrorFromErrno(errno);
    }
    if (Clock::now() >= deadline) return LockViolation;
  }
}

}  // namespace

uint16_t LockWholeFile(int fd, bool lock, int tries) {
  if (!lock) {
    flock range = WholeFile(F_UNLCK);
    fcntl(fd, F_OFD_SETLK, &range);
    return Ok;
  }
  return TakeWithin(fd, F_WRLCK, tries);
}

bool WaitUnlocked(int fd, int tries) {
  flock range = WholeFile(F_RDLCK);
  if (fcntl(fd, F_OFD_GETLK, &range) != 0) return true;  // cannot tell: go on
  if (range.l_type == F_UNLCK) return true;
  // A read lock is granted once no other open holds a write lock; it is
  // let go at once (this descriptor held none before: the other's write
  // lock excluded that).
  const uint16_t r = TakeWithin(fd, F_RDLCK, tries);
  if (r == Ok) {
    range = WholeFile(F_UNLCK);
    fcntl(fd, F_OFD_SETLK, &range);
  }
  return r != LockViolation;  // another error (a descriptor not open for reading): go on
}

}  // namespace kavel::dos
