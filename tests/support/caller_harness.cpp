/*
 * Forks a door process onto one end of a line and plays the caller on the other, single-threaded
 * and driven by polling. The constructor opens the line and the standard pipes, the start
 * functions fork once, and parent and child then each close the ends that belong to the other.
 * Nothing reads in the background: the Wait functions call Pump, which moves waiting bytes into
 * the received, transcript and error buffers, so those buffers grow only during a wait or
 * RunOnLine. RunOnLine lends the line to another program for a while, and Reap records the door's
 * exit status.
 */
#include "tests/support/caller_harness.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "door/core/fatal_error.h"

namespace kavel::test {

namespace {

using Clock = std::chrono::steady_clock;

// Takes the descriptor by reference and leaves -1 behind, so closing twice is harmless and other
// code can test for an open end with fd >= 0.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void MakePipe(int& r, int& w) {
  int p[2];
  // Close-on-exec keeps these ends out of an executed program; the copies ChildSetup makes with
  // dup2 do not carry the flag and survive.
  if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  r = p[0];
  w = p[1];
}

void WriteAll(int fd, std::string_view bytes) {
  // A write may take only part of the bytes, so the loop goes on with the rest.
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("write to the door failed");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Never negative, because poll takes a negative time-out as "wait forever". Fractions are cut off:
// with 0.9 ms left the result is 0 and the caller's wait ends.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

CallerHarness::CallerHarness(Line line, int comPort) : line_(line), comPort_(comPort) {
  if (IsPty()) {
    callerFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after grantpt and unlockpt have succeeded on the master.
    if (callerFd_ < 0 || grantpt(callerFd_) != 0 || unlockpt(callerFd_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (ptsname_r(callerFd_, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
    dosCom_ = name;
    // Held open so the master never reads EIO between door runs. Handed
    // down, it is the door's line as inherited, kept across exec.
    doorFd_ = open(name, O_RDWR | O_NOCTTY | (line_ == Line::Pty ? O_CLOEXEC : 0));
    if (doorFd_ < 0) throw std::runtime_error("cannot open " + dosCom_);
    if (line_ != Line::Pty) {
      // A host hands its line over raw: no echo, no CR/NL translation on
      // either side, so what the tests see is the door's own doing.
      termios t{};
      if (tcgetattr(doorFd_, &t) != 0) throw std::runtime_error("tcgetattr failed");
      cfmakeraw(&t);
      if (tcsetattr(doorFd_, TCSANOW, &t) != 0) throw std::runtime_error("tcsetattr failed");
      dosCom_ = line_ == Line::PtyFd ? "fd:" + std::to_string(doorFd_) : "stdio";
    }
  } else if (line_ == Line::Pipes) {
    int toDoor[2], fromDoor[2];
    // Plain pipe, without close-on-exec, because the door must find its two ends open under the
    // numbers given in dosCom_, such as "fd:7,10". The caller's ends get the flag separately
    // below.
    if (pipe(toDoor) != 0 || pipe(fromDoor) != 0) throw std::runtime_error("pipe failed");
    doorFd_ = toDoor[0];
    callerOutFd_ = toDoor[1];
    callerFd_ = fromDoor[0];
    doorOutFd_ = fromDoor[1];
    fcntl(callerFd_, F_SETFD, FD_CLOEXEC);
    fcntl(callerOutFd_, F_SETFD, FD_CLOEXEC);
    dosCom_ = "fd:" + std::to_string(doorFd_) + "," + std::to_string(doorOutFd_);
  } else if (line_ == Line::Socket || line_ == Line::Stdio) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) throw std::runtime_error("socketpair failed");
    callerFd_ = sv[0];
    doorFd_ = sv[1];
    // Only the caller's end is flagged; the door's end has to stay open across exec when it is
    // named by number.
    fcntl(callerFd_, F_SETFD, FD_CLOEXEC);
    dosCom_ = line_ == Line::Socket ? "fd:" + std::to_string(doorFd_) : "stdio";
  }
  // With port 1 the name is DOS_COM1. Line::None leaves dosCom_ empty, so the door inherits
  // whatever the test's own environment holds.
  if (!dosCom_.empty()) env_["DOS_COM" + std::to_string(comPort_)] = dosCom_;
  MakePipe(stdinR_, stdinW_);
  MakePipe(stdoutR_, stdoutW_);
  MakePipe(stderrR_, stderrW_);
}

CallerHarness::~CallerHarness() {
  if (Running()) {
    // A door that is still running is killed, then waited for without a limit, so no child or
    // zombie outlives the harness.
    kill(pid_, SIGKILL);
    Reap(true);
  }
  for (int* fd : {&callerFd_, &callerOutFd_, &doorFd_, &doorOutFd_, &stdinW_, &stdoutR_, &stderrR_,
                  &stdinR_, &stdoutW_, &stderrW_})
    CloseFd(*fd);
}

void CallerHarness::SetEnv(const std::string& name, const std::string& value) {
  env_[name] = value;
}

pid_t CallerHarness::Fork() {
  // pid_ is not reset after the door ends, so one harness starts one door.
  if (pid_ > 0) throw std::runtime_error("the door was started already");
  // Buffered output would otherwise be copied by fork and could be written by both processes.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

// In the child: the door's environment, working directory and standard
// descriptors; nothing of the caller's side stays open.
void CallerHarness::ChildSetup() {
  // A new session has no controlling terminal, which lets the TIOCSCTTY call below take the slave
  // as one.
  setsid();
  sigset_t none;
  sigemptyset(&none);
  // The signal mask and ignored signals pass through exec, so both are put back to their defaults
  // whatever the test process had set.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
  // A relative program path given to StartProgram is resolved after this step, so it counts from
  // workDir_.
  if (!workDir_.empty() && chdir(workDir_.c_str()) != 0) _exit(126);
  if (DoorOnStdio()) {
    dup2(doorFd_, 0);
    dup2(doorFd_, 1);
    // As on a host that runs the door on a terminal: the caller's hang-up
    // sends SIGHUP too.
    if (line_ == Line::PtyStdio) ioctl(0, TIOCSCTTY, 0);
  } else {
    dup2(stdinR_, 0);
    dup2(stdoutW_, 1);
  }
  dup2(stderrW_, 2);
  // The door's ends of a line handed down as fd: stay.
  if (line_ != Line::Socket && line_ != Line::Pipes && line_ != Line::PtyFd) CloseFd(doorFd_);
  // Closed by hand since StartFunction does not exec and close-on-exec would not help it. The dup2
  // copies on 0, 1 and 2 stay open.
  for (int* fd : {&callerFd_, &callerOutFd_, &stdinW_, &stdoutR_, &stderrR_, &stdinR_, &stdoutW_, &stderrW_})
    CloseFd(*fd);
}

// In the parent after the start: the child holds its ends now.
void CallerHarness::Prepare() {
  // If the parent kept these write ends, reading the door's output would never reach end of file
  // after the door ended.
  CloseFd(stdinR_);
  CloseFd(stdoutW_);
  CloseFd(stderrW_);
  // Closed for the same reason, so that end of file shows when the door drops the line. The
  // pseudo-terminal's slave is left open.
  if (line_ == Line::Socket || line_ == Line::Stdio || line_ == Line::Pipes) CloseFd(doorFd_);
  CloseFd(doorOutFd_);
  // The door's standard input is the line here, so a later SendLocal throws instead of writing to
  // a pipe nobody reads.
  if (DoorOnStdio()) CloseFd(stdinW_);
}

void CallerHarness::StartProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // The pointers refer to the strings in argv, which must not change before execv.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = Fork();
  if (pid == 0) {
    ChildSetup();
    execv(path.c_str(), cargv.data());
    // Reached only when execv fails; _exit keeps the child from running the test process's exit
    // handlers.
    _exit(127);
  }
  pid_ = pid;
  Prepare();
}

void CallerHarness::StartFunction(std::function<int()> body) {
  pid_t pid = Fork();
  if (pid == 0) {
    ChildSetup();
    int code = 0;
    try {
      code = body();
    } catch (const DoorExit& e) {
      code = e.code;
    } catch (...) {
      // Any other exception ends as exit code 125, so it cannot unwind into the forked copy of the
      // test runner.
      code = 125;
    }
    // _exit does not flush stdio, so the body's last output would be lost without this.
    std::fflush(nullptr);
    _exit(code);
  }
  pid_ = pid;
  Prepare();
}

void CallerHarness::Send(std::string_view bytes) {
  if (!filter_) return SendRaw(bytes);
  // The filter may change the length: the encoded bytes, not the given ones, go on the line.
  const std::string encoded = filter_->ToDoor(bytes);
  SendRaw(encoded);
}

void CallerHarness::SendRaw(std::string_view bytes) {
  if (CallerOut() < 0) throw std::runtime_error("no caller line");
  WriteAll(CallerOut(), bytes);
}

void CallerHarness::SendLocal(std::string_view bytes) {
  if (stdinW_ < 0) throw std::runtime_error("the door's standard input is closed");
  WriteAll(stdinW_, bytes);
}

void CallerHarness::CloseLocal() { CloseFd(stdinW_); }

// Does one poll and at most one read of 4096 bytes from each ready source, so callers loop until
// they have what they need.
bool CallerHarness::Pump(int timeoutMs) {
  struct Source {
    int* fd;
    std::string* into;
  } sources[] = {{&callerFd_, &received_}, {&stdoutR_, &transcript_}, {&stderrR_, &errors_}};
  pollfd fds[3];
  int n = 0;
  Source* which[3];
  for (auto& s : sources)
    if (*s.fd >= 0) {
      fds[n] = {*s.fd, POLLIN, 0};
      which[n++] = &s;
    }
  if (n == 0) return false;
  int r = poll(fds, static_cast<nfds_t>(n), timeoutMs);
  // An interrupted poll counts as nothing received; the waiting loops simply try again.
  if (r <= 0) return false;
  bool got = false;
  for (int i = 0; i < n; ++i) {
    // A hang-up can be reported without POLLIN, and the read is what turns it into end of file.
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    ssize_t k = read(fds[i].fd, buf, sizeof buf);
    if (k > 0 && filter_ && which[i]->fd == &callerFd_) {
      std::string answers;
      // Only the decoded data lands in received_. The answers are written at once, as the door may
      // be waiting for them.
      filter_->FromDoor(std::string_view(buf, static_cast<size_t>(k)), received_, answers);
      if (!answers.empty()) WriteAll(CallerOut(), answers);
      got = true;
    } else if (k > 0) {
      which[i]->into->append(buf, static_cast<size_t>(k));
      got = true;
    } else if (which[i]->fd != &callerFd_) {
      CloseFd(*which[i]->fd);  // the door closed its output
    } else if (k == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The door's side of the line went away.
      if (!IsPty()) {
        CloseFd(callerFd_);
        lineClosed_ = true;
      }
    }
  }
  return got;
}

bool CallerHarness::WaitFor(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The text is looked for before the clock, so a time-out of 0 still finds what has already
  // arrived. A match does not move seen_: without Consume the same text matches again.
  while (received_.find(text, seen_) == std::string::npos) {
    if (RemainingMs(deadline) == 0) return false;
    Pump(std::min(RemainingMs(deadline), 50));
  }
  return true;
}

bool CallerHarness::WaitForTranscript(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Searches from the beginning each time; Consume has no effect on the transcript.
  while (transcript_.find(text) == std::string::npos) {
    if (RemainingMs(deadline) == 0) return false;
    Pump(std::min(RemainingMs(deadline), 50));
  }
  return true;
}

bool CallerHarness::WaitLineClosed(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!lineClosed_) {
    // A line the caller closed itself, or never had, gives false at once, since no end from the
    // door's side can be seen any more.
    if (RemainingMs(deadline) == 0 || callerFd_ < 0) return lineClosed_;
    Pump(std::min(RemainingMs(deadline), 50));
  }
  return true;
}

int CallerHarness::RunOnLine(const std::vector<std::string>& argv, const std::string& dir,
                             int timeoutMs) {
  if (callerFd_ < 0) throw std::runtime_error("no caller line");
  // With a filter the program gets a socket of its own, relayed here.
  int programIn = callerFd_, programOut = CallerOut(), relayEnd = -1;
  if (filter_) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("socketpair failed");
    relayEnd = sv[0];
    programIn = programOut = sv[1];
  }
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    // Without a filter these are the caller's own descriptors, so what the program reads from the
    // door never reaches received_.
    dup2(programIn, 0);
    dup2(programOut, 1);
    if (null >= 0) dup2(null, 2);
    execvp(cargv[0], cargv.data());
    _exit(127);
  }
  // With the parent's copy gone, the program's exit closes the last one and the relay end can see
  // end of file.
  if (relayEnd >= 0) close(programIn);
  // The door's output is read meanwhile so that it never blocks on a
  // full pipe; the line itself belongs to the program.
  std::string toDoor, toProgram;
  bool lineUp = true;
  // Sends what fits now and leaves the remainder in the buffer, so a full line cannot stall the
  // relay.
  auto sendSome = [](int fd, std::string& pending) {
    ssize_t w = send(fd, pending.data(), pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // A pipe said it has room: at least PIPE_BUF bytes go without blocking.
    if (w < 0 && errno == ENOTSOCK) w = write(fd, pending.data(), std::min<size_t>(pending.size(), PIPE_BUF));
    if (w > 0) pending.erase(0, static_cast<size_t>(w));
  };
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (RemainingMs(deadline) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      if (relayEnd >= 0) close(relayEnd);
      return -1;
    }
    enum { Out, Err, LineIn, LineOut, ProgramIn, ProgramOut, Count };
    pollfd fds[Count];
    // poll skips entries with fd -1 and clears their revents, so unused slots keep their fixed
    // index and stay quiet below.
    for (auto& p : fds) p = {-1, 0, 0};
    fds[Out] = {stdoutR_, POLLIN, 0};
    fds[Err] = {stderrR_, POLLIN, 0};
    if (relayEnd >= 0 && callerFd_ >= 0 && lineUp) {
      // Each direction is read only once its buffer has been emptied, so a slow receiver holds
      // back the sender instead of letting the buffer grow.
      if (toProgram.empty()) fds[LineIn] = {callerFd_, POLLIN, 0};
      if (!toDoor.empty()) fds[LineOut] = {CallerOut(), POLLOUT, 0};
      if (toDoor.empty()) fds[ProgramIn] = {relayEnd, POLLIN, 0};
      if (!toProgram.empty()) fds[ProgramOut] = {relayEnd, POLLOUT, 0};
    }
    // The short time-out brings the loop back to waitpid and the deadline even when no bytes move.
    if (poll(fds, Count, 20) <= 0) continue;
    char buf[4096];
    for (int i : {Out, Err}) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t k = read(fds[i].fd, buf, sizeof buf);
      std::string& into = i == Out ? transcript_ : errors_;
      if (k > 0) into.append(buf, static_cast<size_t>(k));
      else if (k == 0) CloseFd(i == Out ? stdoutR_ : stderrR_);
    }
    if (fds[LineIn].revents & (POLLIN | POLLHUP)) {
      ssize_t k = read(callerFd_, buf, sizeof buf);
      if (k > 0) {
        std::string answers;
        // Decoded data goes to the program while protocol answers join the bytes for the door.
        filter_->FromDoor(std::string_view(buf, static_cast<size_t>(k)), toProgram, answers);
        toDoor += answers;
      } else {
        lineUp = false;  // the door's side went away: so does the program's line
        // The program reads end of file instead of waiting for a door that is gone; lineUp stops
        // further relaying.
        shutdown(relayEnd, SHUT_RDWR);
      }
    }
    if (fds[LineOut].revents & POLLOUT) sendSome(CallerOut(), toDoor);
    if (fds[ProgramIn].revents & (POLLIN | POLLHUP)) {
      ssize_t k = recv(relayEnd, buf, sizeof buf, MSG_DONTWAIT);
      if (k > 0) toDoor += filter_->ToDoor(std::string_view(buf, static_cast<size_t>(k)));
    }
    if (fds[ProgramOut].revents & POLLOUT) sendSome(relayEnd, toProgram);
  }
  if (relayEnd >= 0) {
    // What the program wrote last still goes to the door.
    char buf[4096];
    // The program has ended, so this takes what is left in the socket and stops at end of file or
    // when nothing more is there.
    for (ssize_t k; (k = recv(relayEnd, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
      toDoor += filter_->ToDoor(std::string_view(buf, static_cast<size_t>(k)));
    while (lineUp && callerFd_ >= 0 && !toDoor.empty()) {
      ssize_t w = send(CallerOut(), toDoor.data(), toDoor.size(), MSG_NOSIGNAL);
      // send works on sockets only; for the pipe and terminal lines it fails with ENOTSOCK and
      // write takes over.
      if (w < 0 && errno == ENOTSOCK) w = write(CallerOut(), toDoor.data(), toDoor.size());
      if (w <= 0) break;
      toDoor.erase(0, static_cast<size_t>(w));
    }
    close(relayEnd);
  }
  // A program that exits with 3 gives 3; one ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void CallerHarness::HangUp() {
  CloseFd(callerFd_);
  CloseFd(callerOutFd_);
  // With a pseudo-terminal the hang-up reaches the door through the
  // master; the slave this side held is not the caller's.
}

void CallerHarness::Reap(bool wait) {
  // Once the status has been collected the process id may be reused, so exited_ blocks a second
  // waitpid.
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t r;
  do r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  while (r < 0 && errno == EINTR);
  // Without waiting, waitpid returns 0 while the door still runs, and nothing is recorded.
  if (r != pid_) return;
  exited_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool CallerHarness::WaitExit(int timeoutMs, int& code) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Checked before the deadline, so a time-out of 0 still notices a door that has ended.
    Reap(false);
    if (exited_) break;
    if (RemainingMs(deadline) == 0) return false;
    // Pumping also keeps the door from blocking on a full output pipe. The pause prevents a busy
    // loop when no descriptor is left to poll.
    if (!Pump(std::min(RemainingMs(deadline), 20))) usleep(2000);
  }
  // What the door wrote before it ended.
  while (Pump(0)) {
  }
  // Left untouched when the wait times out.
  code = exitCode_;
  return true;
}

}  // namespace kavel::test
