#include "door/external/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/external/line_relay.h"
#include "door/line/serial_port.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/clock.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/output.h"
#include "door/terminal/screen_filter.h"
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

// The child's standard descriptors: input from the terminal (the sysop's
// shell) or /dev/null, output to the terminal or nowhere, errors into
// errFd when it is open.
struct ChildIo {
  bool inputFromTerminal = false;
  bool toTerminal = false;
  int errFd = -1;
};

// What the child is given: the hang-up, pipe and keyboard signals at their
// defaults and none blocked, the standard descriptors of `io`, the line's
// descriptors at their numbers and no other descriptor of the door.
// Spawned rather than forked, so that the door's memory is neither copied
// nor marked copy-on-write for the few steps before the exec.
class ChildSetup {
 public:
  ChildSetup(const ChildLine& line, const ChildIo& io) {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!io.inputFromTerminal) posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDWR, 0);
    if (!io.toTerminal) posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions_, io.errFd >= 0 ? io.errFd : STDOUT_FILENO, STDERR_FILENO);
    // Everything from 3 up goes but the line; a number not open is passed over.
    const int highest = std::max({2, line.readFd, line.writeFd});
    for (int fd = 3; fd < highest; ++fd)
      if (fd != line.readFd && fd != line.writeFd) posix_spawn_file_actions_addclose(&actions_, fd);
    posix_spawn_file_actions_addclosefrom_np(&actions_, highest + 1);
  }
  ~ChildSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  ChildSetup(const ChildSetup&) = delete;
  ChildSetup& operator=(const ChildSetup&) = delete;

  // 0, or why the program could not be started.
  int Spawn(const std::string& path, std::vector<char*>& argv, std::vector<char*>& envp, pid_t& pid) {
    return posix_spawn(&pid, path.c_str(), &actions_, &attr_, argv.data(), envp.data());
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

// What a program wrote to its standard error, kept up to a limit while
// it runs (so that it never blocks on a full pipe).
void CollectErrors(int fd, std::string& errors) {
  constexpr size_t Kept = 4096;
  char buf[1024];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    errors.append(buf, std::min(static_cast<size_t>(n), Kept - std::min(Kept, errors.size())));
  }
}

// Starts the program and waits for it. True when it ran; code is its exit
// code (128 + the signal that ended it).
bool StartAndWait(const std::string& path, std::vector<std::string> args, const ChildLine& line,
                  ChildIo io, bool captureErrors, std::string& errors, int& code, LineRelay* relay,
                  const std::function<void()>& whileRunning, std::exception_ptr& raised) {
  std::vector<std::string> env = ChildEnvironment(line);
  std::vector<char*> argv = CStrings(args);
  std::vector<char*> envp = CStrings(env);

  int errFds[2] = {-1, -1};
  if (captureErrors && pipe2(errFds, O_CLOEXEC) == 0) io.errFd = errFds[1];
  // As system() does: keyboard signals of the local terminal are the
  // program's while it runs, not the door's.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  std::fflush(nullptr);
  pid_t pid = -1;
  const bool started = ChildSetup(line, io).Spawn(path, argv, envp, pid) == 0;
  if (errFds[1] >= 0) close(errFds[1]);
  bool ran = false;
  if (started) {
    if (whileRunning) {
      try {
        whileRunning();
      } catch (...) {
        raised = std::current_exception();
      }
    }
    if (relay) relay->Run(pid, errFds[0], [&errors](int fd) { CollectErrors(fd, errors); });
    else if (errFds[0] >= 0) CollectErrors(errFds[0], errors);
    int status = 0;
    pid_t r;
    do r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    ran = r == pid;
    if (ran) code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  if (errFds[0] >= 0) close(errFds[0]);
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

// On the local screen only: the caller's line carries none of it.
void ShowProgramErrors(Context& ctx, const std::string& errors) {
  if (errors.empty()) return;
  std::string text;
  for (char c : errors) {
    if (c == '\n') text += "\r\n";
    else if (c != '\r' && c != '\x1b') text += c;
  }
  if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") text += "\r\n";
  ScreenFilter(ctx, text);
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

bool LocalTerminalAvailable(const Context& ctx) {
  if (ctx.external.Line == LineKind::Stdio || PortIsStdio(ctx.session.Host.ComPort)) return false;
  LocalDisplay d = ctx.terminal.Display;
  bool shown = d == LocalDisplay::Curses || (d == LocalDisplay::Transcript && !ctx.terminal.TranscriptSink);
  return shown && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void LogProgramErrors(Context& ctx, ProgramResult& result) {
  std::string errors = std::move(result.Errors);
  result.Errors.clear();
  constexpr size_t Widest = 200;
  size_t start = 0;
  while (start < errors.size()) {
    size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    std::string line = errors.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    if (line.size() > Widest) line.resize(Widest);
    WriteLog(ctx, line);
  }
}

ProgramResult RunProgram(Context& ctx, std::string_view programPath, std::string_view commandTail,
                         ProgramInput input, const std::function<void()>& whileRunning) {
  ExternalState& ext = ctx.external;
  ProgramResult result;
  SendText(ctx, ctx.session.Colours.ColourReset);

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
  // A telnet line is relayed by the door: the program gets a line of its own.
  std::unique_ptr<LineRelay> relay;
  ChildLine childLine = line;
  if (portWasOpen && ext.LineIsTelnet && line.readFd >= 0) {
    relay = std::make_unique<LineRelay>(ext, line.readFd, line.writeFd);
    if (relay->ProgramFd() < 0) relay.reset();
    else childLine = {line.port, "fd:" + std::to_string(relay->ProgramFd()), relay->ProgramFd(), relay->ProgramFd()};
  }
  CloseLog(ctx);

  SuspendLocalScreen(ctx);
  std::string status = ProgramStatusLine(ctx, programPath);
  for (int row = 0; row < 24; ++row) PutScreenText(ctx, 0, row, 0x07, std::string(80, ' '));
  PutScreenText(ctx, 0, 24, ctx.session.Colours.StatusAttr, status);
  ShowStatusOnTerminal(ctx, status);

  int64_t started = SteadySeconds();
  std::exception_ptr raised;  // by whileRunning: passed on once all is back as it was
  std::string native;
  int code = 0;
  if (!programPath.empty() && dos::ToNative(programPath, native).Ok()) {
    std::vector<std::string> args = SplitCommandTail(commandTail);
    args.insert(args.begin(), native);
    ChildIo io;
    io.toTerminal = !stdioLine && isatty(STDOUT_FILENO);
    io.inputFromTerminal = input == ProgramInput::LocalTerminal;
    // The sysop's own shell talks to the terminal; every other program's
    // complaints are kept for the log and the local screen.
    if (StartAndWait(native, std::move(args), childLine, io, !io.inputFromTerminal, result.Errors, code,
                     relay.get(), whileRunning, raised))
      result.ExitCode = static_cast<uint16_t>(code);
  }
  int64_t elapsed = SteadySeconds() - started;
  result.Seconds = elapsed < 1 ? 1 : static_cast<uint32_t>(elapsed);

  if (line.readFd >= 0) close(line.readFd);
  if (line.writeFd >= 0 && line.writeFd != line.readFd) close(line.writeFd);

  ctx.terminal.LastClockMinute = 0xFFFF;  // the status row's clock is drawn again
  ResumeLocalScreen(ctx);
  ShowProgramErrors(ctx, result.Errors);
  // A failure is logged by the caller first, its reason after it.
  if (result.ExitCode == 0) LogProgramErrors(ctx, result);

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
  if (!ctx.session.WorkDir.empty()) (void)dos::ChangeDir(ctx.session.WorkDir);  // back from where the program went
  if (raised) std::rethrow_exception(raised);
  return result;
}

}  // namespace kavel
