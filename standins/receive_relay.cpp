#include "standins/receive_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

namespace kavel::standin {

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Moves what is waiting on `from` to `to`; false at the end of `from`.
bool Move(int from, int to) {
  char buffer[16384];
  ssize_t n = read(from, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  WriteAll(to, buffer, static_cast<size_t>(n));
  return true;
}

// Both ways at once, as soon as bytes come (the other side may flush what
// it sent when it exits, so nothing may wait to be read), until the
// program's output ends or `stop` becomes readable.
// A line that hangs up ends the program's input, as the line itself
// would have ended it.
void Relay(int in, int out, int& toChild, int fromChild, int stop) {
  for (;;) {
    pollfd fds[3] = {{toChild >= 0 ? in : -1, POLLIN, 0}, {fromChild, POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!Move(fromChild, out)) return;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!Move(in, toChild)) {
        close(toChild);
        toChild = -1;
      }
    }
    if (fds[2].revents) return;
  }
}

}  // namespace

int RunRelayed(const std::vector<std::string>& argv, RunOptions options, int in, int out) {
  int toChild[2], fromChild[2], stop[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return 127;
  if (pipe2(fromChild, O_CLOEXEC) != 0 || pipe2(stop, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return 127;
  }
  termios saved{};
  const bool tty = tcgetattr(in, &saved) == 0;
  if (tty) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(in, TCSADRAIN, &raw);
  }
  options.stdinFd = toChild[0];
  options.stdoutFd = fromChild[1];
  // The child's ends are closed here once it runs, so that its output ends
  // when it exits.
  bool childEndsOpen = true;
  const auto keepGoing = options.keepGoing;
  options.keepGoing = [&] {
    if (childEndsOpen) {
      close(toChild[0]);
      close(fromChild[1]);
      childEndsOpen = false;
    }
    return !keepGoing || keepGoing();
  };
  std::thread relay(Relay, in, out, std::ref(toChild[1]), fromChild[0], stop[0]);
  const int code = Run(argv, options);
  if (childEndsOpen) {
    close(toChild[0]);
    close(fromChild[1]);
  }
  close(stop[1]);  // the relay ends at the end of the output, or now
  relay.join();
  while (Move(fromChild[0], out)) {
  }
  for (int fd : {toChild[1], fromChild[0], stop[0]})
    if (fd >= 0) close(fd);
  if (tty) {
    tcdrain(out);
    tcsetattr(in, TCSADRAIN, &saved);
  }
  return code;
}

}  // namespace kavel::standin
