#include "door/external/line_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "door/core/external_state.h"
#include "door/line/serial_line.h"
#include "door/line/telnet_codec.h"

namespace kavel {

namespace {

constexpr size_t Chunk = 4096;
// The caller is not read from while this much waits to go to it.
constexpr size_t MaxToCaller = 4 * Chunk;
// Caller's bytes a program left unread that the door still reads as keys.
constexpr size_t MaxLeftover = 4096;

// Bytes on their way, with how many of them went already.
struct Pending {
  std::string bytes;
  size_t sent = 0;
  size_t Left() const { return bytes.size() - sent; }
  const char* Next() const { return bytes.data() + sent; }
  void Took(size_t n) {
    sent += n;
    if (sent == bytes.size()) bytes.clear(), sent = 0;
  }
};

// Moved to 3 or above (the program's standard descriptors are taken) and
// kept across exec, for the program's end only.
int Inheritable(int fd) {
  if (fd >= 0 && fd < 3) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    fd = moved;
  }
  if (fd >= 0) fcntl(fd, F_SETFD, 0);
  return fd;
}

// Ended and not yet reaped (the runner reaps it); a child that cannot be
// waited for any more counts as ended.
bool Ended(pid_t pid) {
  siginfo_t info{};
  int r;
  do r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  while (r < 0 && errno == EINTR);
  return r < 0 || info.si_pid == pid;
}

int ExitNotice(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

long ReadSocket(int fd, char* buf, size_t n) {
  ssize_t r = recv(fd, buf, n, MSG_DONTWAIT);
  return r < 0 ? 0 : r;
}

}  // namespace

LineRelay::LineRelay(ExternalState& ext, int readFd, int writeFd)
    : ext_(ext), readFd_(readFd), writeFd_(writeFd) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
  doorFd_ = sv[0];
  programFd_ = Inheritable(sv[1]);
}

LineRelay::~LineRelay() {
  if (doorFd_ >= 0) close(doorFd_);
  if (programFd_ >= 0) close(programFd_);
}

void LineRelay::Run(pid_t pid, int errFd, const std::function<void(int)>& readErrors) {
  // The port is closed and the host's settings are back on a tty; the
  // relay needs the line raw as the open port had it, or the host's echo
  // and CR/NL translation would change the bytes on their way.
  struct RawWhileRelaying {
    explicit RawWhileRelaying(int line) : fd(line), hostSettings(HoldLineRaw(line)) {}
    ~RawWhileRelaying() { RestoreLineSettings(fd, hostSettings); }
    int fd;
    std::string hostSettings;
  } raw(readFd_);
  TelnetCodec codec(ext_.Telnet);
  const bool socket = ext_.LineIsSocket;
  Pending toProgram, toCaller;
  bool lineUp = readFd_ >= 0 && writeFd_ >= 0 && doorFd_ >= 0;
  auto lineGone = [&] {
    // The program sees its line end, as it would on the caller's socket.
    lineUp = false;
    toCaller = Pending{};
    shutdown(doorFd_, SHUT_RDWR);
  };
  if (errFd >= 0) fcntl(errFd, F_SETFL, fcntl(errFd, F_GETFL) | O_NONBLOCK);
  const int exitFd = ExitNotice(pid);
  char buf[Chunk];

  while (!Ended(pid)) {
    enum { LineIn, LineOut, ProgramIn, ProgramOut, Errors, Exit, Count };
    pollfd fds[Count] = {};
    for (auto& p : fds) p.fd = -1;
    if (lineUp) {
      fds[LineIn] = {readFd_, static_cast<short>((toProgram.Left() == 0 && toCaller.Left() < MaxToCaller ? POLLIN : 0) |
                                                 (socket ? POLLRDHUP : 0)), 0};
      if (toCaller.Left() > 0) fds[LineOut] = {writeFd_, POLLOUT, 0};
      if (toCaller.Left() == 0) fds[ProgramIn] = {doorFd_, POLLIN, 0};
      if (toProgram.Left() > 0) fds[ProgramOut] = {doorFd_, POLLOUT, 0};
    }
    if (errFd >= 0) fds[Errors] = {errFd, POLLIN, 0};
    fds[Exit] = {exitFd, POLLIN, 0};
    if (poll(fds, Count, exitFd >= 0 ? 1000 : 20) < 0 && errno != EINTR) break;

    if (fds[LineIn].revents & POLLIN) {
      long r = ReceiveFromLine(readFd_, socket, buf, sizeof buf);
      if (r < 0) lineGone();
      else codec.Decode(std::string_view(buf, static_cast<size_t>(r)), TelnetInput::Data, toProgram.bytes, toCaller.bytes);
    } else if (fds[LineIn].revents & (POLLHUP | POLLERR | POLLRDHUP)) {
      lineGone();
    }
    if (lineUp && (fds[LineOut].revents & (POLLOUT | POLLHUP | POLLERR))) {
      long w = SendToLine(writeFd_, socket, toCaller.Next(), toCaller.Left());
      if (w < 0) lineGone();
      else toCaller.Took(static_cast<size_t>(w));
    }
    if (lineUp && (fds[ProgramIn].revents & POLLIN)) {
      long r = ReadSocket(doorFd_, buf, sizeof buf);
      codec.Encode(std::string_view(buf, static_cast<size_t>(r)), toCaller.bytes);
    }
    if (lineUp && (fds[ProgramOut].revents & POLLOUT)) {
      ssize_t w = send(doorFd_, toProgram.Next(), toProgram.Left(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (w > 0) toProgram.Took(static_cast<size_t>(w));
    }
    if (fds[Errors].revents & POLLIN) readErrors(errFd);
    else if (fds[Errors].revents & (POLLHUP | POLLERR)) errFd = -1;
  }
  if (exitFd >= 0) close(exitFd);
  if (errFd >= 0) readErrors(errFd);
  if (!lineUp) return;

  // What the program wrote before it ended goes to the caller; give up
  // after a second in which the caller took nothing.
  for (long r; (r = ReadSocket(doorFd_, buf, sizeof buf)) > 0;)
    codec.Encode(std::string_view(buf, static_cast<size_t>(r)), toCaller.bytes);
  auto lastMove = std::chrono::steady_clock::now();
  while (toCaller.Left() > 0 && std::chrono::steady_clock::now() - lastMove < std::chrono::seconds(1)) {
    long w = SendToLine(writeFd_, socket, toCaller.Next(), toCaller.Left());
    if (w < 0) break;
    if (w > 0) {
      toCaller.Took(static_cast<size_t>(w));
      lastMove = std::chrono::steady_clock::now();
    } else {
      pollfd p{writeFd_, POLLOUT, 0};
      poll(&p, 1, 10);
    }
  }
  // The caller's bytes the program left are the door's to read, as they
  // would have stayed on the line: first those in the program's socket.
  std::string& leftover = ext_.Telnet.PendingInput;
  for (long r; leftover.size() < MaxLeftover && (r = ReadSocket(programFd_, buf, sizeof buf)) > 0;)
    leftover.append(buf, static_cast<size_t>(r));
  leftover.append(toProgram.Next(), toProgram.Left());
  if (leftover.size() > MaxLeftover) leftover.resize(MaxLeftover);
}

}  // namespace kavel
