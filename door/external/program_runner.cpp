#include "door/external/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/line/serial_port.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/clock.h"
#include "door/terminal/output.h"
#include "platform/cp437.h"
#include "platform/dos.h"

extern char** environ;

namespace kavel {

namespace {

constexpr size_t MaxTail = 126;

// How the line reaches the child: DOS_COM<n> and the descriptors it names.
struct ChildLine {
  int port = 0;
  std::string value;  // empty: the environment stays as it is
  int readFd = -1, writeFd = -1;
};

std::vector<std::string> ChildEnvironment(const ChildLine& line) {
  std::vector<std::string> env;
  std::string key = line.value.empty() ? "" : "DOS_COM" + std::to_string(line.port) + "=";
  for (char** e = environ; e && *e; ++e)
    if (key.empty() || std::strncmp(*e, key.c_str(), key.size()) != 0) env.emplace_back(*e);
  if (!key.empty()) env.push_back(key + line.value);
  return env;
}

std::vector<char*> CStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Closes every descriptor from `from` up except the ones in `keep`.
void CloseAllBut(int from, std::vector<int> keep) {
  std::sort(keep.begin(), keep.end());
  unsigned lo = static_cast<unsigned>(from);
  for (int k : keep) {
    if (k < from) continue;
    if (static_cast<unsigned>(k) > lo) close_range(lo, static_cast<unsigned>(k) - 1, 0);
    lo = static_cast<unsigned>(k) + 1;
  }
  close_range(lo, ~0U, 0);
}

// In the child, between fork and exec; only async-signal-safe calls from
// here on, and _exit on any failure (the door's exit handlers must not run
// twice).
[[noreturn]] void ExecChild(const std::string& path, std::vector<char*>& argv,
                            std::vector<char*>& envp, const ChildLine& line, bool toTerminal,
                            int errorPipe) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT}) signal(sig, SIG_DFL);

  int null = open("/dev/null", O_RDWR);
  int out = toTerminal ? STDOUT_FILENO : null;
  if (null < 0 || dup2(null, STDIN_FILENO) < 0 || (out != STDOUT_FILENO && dup2(out, STDOUT_FILENO) < 0) ||
      dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
    int err = errno;
    (void)!write(errorPipe, &err, sizeof err);
    _exit(127);
  }
  CloseAllBut(3, {line.readFd, line.writeFd, errorPipe});
  execve(path.c_str(), argv.data(), envp.data());
  int err = errno;
  (void)!write(errorPipe, &err, sizeof err);
  _exit(127);
}

// Starts the program and waits for it. True when it ran; code is its exit
// code (128 + the signal that ended it).
bool StartAndWait(const std::string& path, std::vector<std::string> args, const ChildLine& line,
                  bool toTerminal, int& code) {
  std::vector<std::string> env = ChildEnvironment(line);
  std::vector<char*> argv = CStrings(args);
  std::vector<char*> envp = CStrings(env);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  // As system() does: keyboard signals of the local terminal are the
  // program's while it runs, not the door's.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) ExecChild(path, argv, envp, line, toTerminal, pipeFds[1]);
  close(pipeFds[1]);
  bool ran = false;
  if (pid > 0) {
    int err = 0;
    ssize_t n;
    do n = read(pipeFds[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t r;
    do r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    ran = n == 0 && r == pid;
    if (ran) code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  close(pipeFds[0]);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return ran;
}

int64_t SteadySeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// On a terminal the grid is not drawn while the program owns it: show the
// status line there directly, the rest of the screen cleared.
void ShowStatusOnTerminal(Context& ctx, const std::string& line) {
  if (ctx.terminal.Display != LocalDisplay::Curses) return;
  std::string text = "\x1b[0m\x1b[H\x1b[2J\x1b[25;1H\x1b[7m" + Cp437ToUtf8(line.substr(0, 79)) +
                     "\x1b[0m\x1b[H";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

std::vector<std::string> SplitCommandTail(std::string_view commandTail) {
  std::string_view tail = commandTail.substr(0, std::min(commandTail.size(), MaxTail));
  std::vector<std::string> args;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    if (i > start) args.emplace_back(tail.substr(start, i - start));
  }
  return args;
}

std::string ProgramStatusLine(const Context& ctx, std::string_view programPath) {
  std::string row(80, ' ');
  row[45] = '\xB3';
  std::string_view name = ctx.session.StatusName;
  row.replace(1, std::min<size_t>(name.size(), 44), name.substr(0, 44));
  row.replace(47, std::min<size_t>(programPath.size(), 33), programPath.substr(0, 33));
  return row;
}

void RunProgram(Context& ctx, std::string_view programPath, std::string_view commandTail) {
  ExternalState& ext = ctx.external;
  SendText(ctx, ctx.session.Colours.ColourReset);
  ext.LastExitCode = 65535;

  // The line: a device is closed for the program to open; a descriptor
  // stays open and is handed down at a number of 3 or more, since the
  // program's standard descriptors are taken.
  ChildLine line;
  bool portWasOpen = ext.PortIsOpen;
  bool carrierLost = ext.CarrierLost;  // a loss seen before the run stays seen
  bool stdioLine = ext.Line == LineKind::Stdio;
  if (portWasOpen) {
    line.port = ext.PortNumber;
    LineKind kind = ext.Line;
    int r = ext.ReadFd, w = ext.WriteFd;
    PortClose(ctx, false);
    if (kind == LineKind::Device) {
      line.value = ext.LineName;
    } else {
      line.readFd = fcntl(r, F_DUPFD, 3);
      line.writeFd = w == r ? line.readFd : fcntl(w, F_DUPFD, 3);
      line.value = "fd:" + std::to_string(line.readFd);
      if (line.writeFd != line.readFd) line.value += "," + std::to_string(line.writeFd);
    }
  }
  CloseLog(ctx);

  SuspendLocalScreen(ctx);
  std::string status = ProgramStatusLine(ctx, programPath);
  for (int row = 0; row < 24; ++row) PutScreenText(ctx, 0, row, 0x07, std::string(80, ' '));
  PutScreenText(ctx, 0, 24, ctx.session.Colours.StatusAttr, status);
  ShowStatusOnTerminal(ctx, status);

  int64_t started = SteadySeconds();
  std::string native;
  int code = 0;
  if (!programPath.empty() && dos::ToNative(programPath, native) == dos::Ok) {
    std::vector<std::string> args = SplitCommandTail(commandTail);
    args.insert(args.begin(), native);
    bool toTerminal = !stdioLine && isatty(STDOUT_FILENO);
    if (StartAndWait(native, std::move(args), line, toTerminal, code))
      ext.LastExitCode = static_cast<uint16_t>(code);
  }
  int64_t elapsed = SteadySeconds() - started;
  ext.LastRunSeconds = elapsed < 1 ? 1 : static_cast<uint32_t>(elapsed);

  if (line.readFd >= 0) close(line.readFd);
  if (line.writeFd >= 0 && line.writeFd != line.readFd) close(line.writeFd);

  ctx.terminal.LastClockMinute = 0xFFFF;  // the status row's clock is drawn again
  ResumeLocalScreen(ctx);

  if (portWasOpen) {
    int r = PortOpen(ctx, line.port, 0, 0, 1, 'N');
    if (r != 0) {
      // A line that cannot be had back because the caller hung up during
      // the run is a lost carrier, not a fault of the port.
      if (ext.CarrierLost) EndOnLostCarrier(ctx);
      ctx.session.RemoteActive = false;
      FatalError(ctx, "Cannot open [COM" + std::to_string(line.port) + "] at [" +
                          ctx.session.PortSpeedText + "bps] - " + PortErrorText(r));
    }
    ext.CarrierLost = ext.CarrierLost || carrierLost;
  }
  if (!ctx.session.WorkDir.empty()) dos::ChangeDir(ctx.session.WorkDir);
}

}  // namespace kavel
