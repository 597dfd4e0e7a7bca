// The whole-file lock: an open-file-description lock, so it belongs to one
// open of the file (as a DOS lock belongs to its handle) and is released
// when that descriptor is closed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/dos.h"

namespace kavel::dos {
namespace {

// About one millisecond: 2500 tries wait out a conflict for a few seconds.
void PauseBetweenTries() {
  timespec pause{0, 1000000};
  nanosleep(&pause, nullptr);
}

flock WholeFile(short type) {
  flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;  // to the end of the file, however far it grows
  range.l_pid = 0;
  return range;
}

}  // namespace

uint16_t LockWholeFile(int fd, bool lock, int tries) {
  if (!lock) {
    flock range = WholeFile(F_UNLCK);
    fcntl(fd, F_OFD_SETLK, &range);
    return Ok;
  }
  if (tries < 1) tries = 1;
  for (int attempt = 0;; ++attempt) {
    flock range = WholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) return Ok;
    int err = errno;
    if (err != EAGAIN && err != EACCES && err != EINTR) return ErrorFromErrno(err);
    if (attempt + 1 >= tries) return LockViolation;
    PauseBetweenTries();
  }
}

bool WaitUnlocked(int fd, int tries) {
  for (int attempt = 0; attempt < tries; ++attempt) {
    flock range = WholeFile(F_RDLCK);
    if (fcntl(fd, F_OFD_GETLK, &range) != 0) return true;  // cannot tell: go on
    if (range.l_type == F_UNLCK) return true;
    PauseBetweenTries();
  }
  return false;
}

}  // namespace kavel::dos
