/*
 * Takes one caller from the raw connection to the door and returns the program's exit code.
 * RunKvCall reads the arguments, moves the connection to private descriptors and hands them to a
 * Call. Call::Take then goes step by step: settings, board and log, logon, drop file values, a
 * free node, the drop file, the door. A step that fails ends the call there, with the details in
 * the log and a plain sentence for the caller. Until the hand-off the line belongs to this side,
 * which also closes it.
 */
#include "door/frontend/kvcall.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/host_users.h"
#include "door/data/passwords.h"
#include "door/frontend/caller_line.h"
#include "door/frontend/front_log.h"
#include "door/data/front_settings.h"
#include "door/frontend/hand_off.h"
#include "door/frontend/logon.h"
#include "door/frontend/node_pick.h"
#include "door/records/caller_passwords.h"
#include "door/records/logon_failures.h"
#include "door/records/text_helpers.h"
#include "door/startup/host_config_file.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr const char* HelpText = R"(KAVEL's logon front end for telnet and SSH callers.

Usage: kvcall [--config FILE] [--telnet | --terminal] [--caller NAME]
       kvcall --help | --version

Started once per connection by a listener (systemd socket activation with
Accept=yes, inetd, or sshd's ForceCommand), with the connection as its
standard input and output. It asks for the caller's name and password,
takes the first free node of its settings, writes that node's GTUSER.BBS
and runs the door there on the same connection.

  --config FILE  the settings (default /etc/kavel/kvcall.conf, or
                 $KVCALL_CONFIG)
  --telnet       the connection is a bare socket that speaks telnet
  --terminal     the connection is a terminal (an SSH session's)
                 (without either: a socket is telnet, anything else a
                 terminal)
  --caller NAME  the caller is NAME, without a password: for an SSH key's
                 forced command (the key is the logon); only with
                 KEY_LOGONS=YES in the settings

Passwords are set with kvuser --password NAME. See kvcall(8).
)";

// Each of these is added to the clock where it is used, so it bounds that one wait and is not
// taken from the logon time.
constexpr auto AnsiAnswerWait = std::chrono::seconds(2);
constexpr auto TelnetResetWait = std::chrono::seconds(3);
constexpr auto CloseWait = std::chrono::seconds(2);

struct Arguments {
  std::string Config, Caller;
  int Mode = -1;  // -1 by the descriptor, else a LineMode
  bool Help = false, Version = false;
  // Empty when the arguments are good; with several mistakes the last one stands.
  std::string Wrong;
};

Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments a;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument whatever it looks like and steps over it, so "--config --telnet"
    // names a file "--telnet" and leaves the mode unset.
    auto value = [&](std::string& into) {
      if (i + 1 < args.size()) into = args[++i];
      else a.Wrong = arg + " needs a value";
    };
    if (arg == "--config") value(a.Config);
    else if (arg == "--caller") value(a.Caller);
    else if (arg == "--telnet") a.Mode = static_cast<int>(LineMode::Telnet);
    else if (arg == "--terminal") a.Mode = static_cast<int>(LineMode::Terminal);
    else if (arg == "--help") a.Help = true;
    else if (arg == "--version") a.Version = true;
    else a.Wrong = "unknown argument " + arg;
  }
  return a;
}

// A descriptor that cannot be examined counts as no socket, which makes the line a terminal.
bool IsSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// An address as the environment gives it, only when it looks like one.
std::string CleanAddress(std::string_view text) {
  // Text that does not fit is refused whole, not cut. An address with a zone, such as
  // "fe80::1%eth0", fails on the percent sign.
  if (text.empty() || text.size() > 45) return {};
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':') return {};
  return std::string(text);
}

// The peer: the socket's, else what sshd or the listener says.
std::string PeerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET &&
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text))
      return text;
    if (peer.ss_family == AF_INET6 &&
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text))
      return text;
  }
  // Reached when the descriptor has no peer or one that is neither IPv4 nor IPv6, such as a pipe
  // or a Unix socket.
  if (const char* v = std::getenv("REMOTE_ADDR")) {
    if (std::string a = CleanAddress(v); !a.empty()) return a;
  }
  if (const char* v = std::getenv("SSH_CONNECTION")) {
    // The client's address is the first of the variable's blank-separated fields.
    std::string_view s(v);
    if (std::string a = CleanAddress(s.substr(0, s.find(' '))); !a.empty()) return a;
  }
  // The result is also the key for address lock-outs, so callers without a known address share one
  // count under "local".
  return "local";
}

// The board as the first node's GT.CNF describes it: where the shared
// data (users, passwords) and the logs are.
bool ReadBoard(const FrontSettings& s, Session& board, std::string& why) {
  // The list of nodes must not be empty, as front() needs an element; Take tests that first.
  // `board` is set only on success.
  Context ctx;
  ctx.session.HostDir = s.Nodes.front();
  ctx.session.Host.LogDir = ctx.session.HostDir;  // unless GT.CNF has LO
  try {
    ReadHostConfig(ctx);
  } catch (const DoorExit&) {
    why = "GT.CNF cannot be read in " + s.Nodes.front();
    return false;
  } catch (const FatalErrorRaised& e) {
    why = e.Message;
    return false;
  }
  board = ctx.session;
  return true;
}

// An empty result means the DOS path could not be mapped; the reason is not passed on.
std::string Native(const std::string& dosPath) {
  std::string native;
  return dos::ToNative(dosPath, native).Ok() ? native : std::string();
}

// Local time, from 0 to 1439: 13:05 gives 13 * 60 + 5 = 785, which DropFileLine turns back into
// "13:05".
uint16_t MinuteOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint16_t>(local.tm_hour * 60 + local.tm_min);
}

// Blanks separate the drop file's items, so codes like "A B C" must become the one word "ABC".
std::string WithoutBlanks(std::string s) {
  std::erase(s, ' ');
  return s;
}

// The class's authority codes from GTPASSWD.BBS, as the host hands them
// on in the drop file.
bool ClassAuthorities(const Session& board, const HostUser& user, std::string& codes, std::string& why) {
  // Works on a copy of the board's session, so the caller's class and codes do not leak into
  // `board`. The class is set before ReadPasswords, and old codes are cleared so that none are
  // taken for this caller's.
  Context ctx;
  ctx.session = board;
  ctx.session.CallerClass = user.Class;
  ctx.session.Authorities.clear();
  ctx.hostUser = user;
  try {
    ReadPasswords(ctx);
  } catch (const FatalErrorRaised& e) {
    why = e.Message;
    return false;
  }
  codes = WithoutBlanks(ctx.session.Authorities);
  return true;
}

// One connection from start to end. Run wraps Take so that its many early returns share one
// closing of the line.
class Call {
 public:
  Call(int in, int out, LineMode mode) : line_(in, out, mode), in_(in), out_(out), mode_(mode) {}
  // The call; one that did not reach the door is closed here.
  int Run(const Arguments& args) {
    const int code = Take(args);
    if (!handedOff_) line_.Close(std::chrono::steady_clock::now() + CloseWait);
    return code;
  }

 private:
  int Take(const Arguments& args);

  int Refuse(const std::string& caller, const std::string& log);

  // Set just before RunDoor; from then on Run leaves the line alone.
  bool handedOff_ = false;
  CallerLine line_;
  int in_, out_;
  LineMode mode_;
  FrontLog log_;
};

// The caller gets only the general sentence, the log the reason. The result is the exit code, so
// Take can return it directly.
int Call::Refuse(const std::string& caller, const std::string& log) {
  if (!log.empty()) log_.Line(log);
  line_.Write("\r\n" + caller + "\r\n");
  return 1;
}

int Call::Take(const Arguments& args) {
  FrontSettings s;
  std::vector<SettingsProblem> problems;
  const std::string path = FrontSettingsPath(args.Config);
  const bool read = ReadFrontSettings(path, s, problems);
  // Set before the board is read, and inherited by the door through execv. Values already in the
  // environment are replaced.
  for (const auto& [key, value] : s.Environment) setenv(key.c_str(), value.c_str(), 1);

  Session board;
  std::string why;
  // The order of the tests matters: ReadBoard is not reached with unread settings or without a
  // node.
  const bool boardRead = read && !s.Nodes.empty() && ReadBoard(s, board, why);
  if (boardRead) log_.Open(Native(board.Host.LogDir + "\\KVCALL.LOG"));
  // Done before the settings' problems are printed, so they land in the log. Without a log they go
  // to the standard error the program was started with.
  if (log_.Descriptor() >= 0) dup2(log_.Descriptor(), STDERR_FILENO);
  for (const SettingsProblem& p : problems)
    std::fprintf(stderr, "kvcall: %s:%d: %s\n", path.c_str(), p.Line, p.Text.c_str());
  std::fflush(stderr);
  // Must come before the first Refuse, which writes to the line.
  line_.Start();
  if (!read) return Refuse("The board cannot take calls now.", "kvcall: cannot read " + path);
  if (!boardRead || s.WorkDrive.empty())
    return Refuse("The board cannot take calls now.", "kvcall: no usable board in " + path + (why.empty() ? "" : ": " + why));

  const std::string address = PeerAddress(in_);
  log_.Line("connection from " + address + (mode_ == LineMode::Telnet ? " (telnet)" : " (terminal)"));
  // --caller skips the password, so the argument alone is not enough: the settings must allow it
  // too.
  if (!args.Caller.empty() && !s.KeyLogons)
    return Refuse("The board cannot take calls now.", "refused --caller from " + address + ": KEY_LOGONS is off");

  LogonBoard access;
  access.PasswordFile = Native(board.Host.DataDir + "\\" + PasswordFileName);
  access.FailureFile = Native(board.Host.DataDir + "\\" + FailureFileName);
  // Each look-up gets a fresh Context, so nothing of an earlier name remains. Unreadable user
  // files answer like an unknown name, and the log tells them apart. The references held here are
  // good because RunLogon ends before Take does.
  access.FindUser = [&](const std::string& key, HostUser& user) {
    Context ctx;
    ctx.session = board;
    try {
      if (!GetHostUser(ctx, key)) return false;
    } catch (const FatalErrorRaised& e) {
      log_.Line("the host's user files cannot be read: " + e.Message);
      return false;
    }
    user = ctx.hostUser;
    return true;
  };

  // One deadline for the whole logon, not one per prompt; the ANSI question further down uses what
  // is left of it.
  const Deadline until = std::chrono::steady_clock::now() + std::chrono::seconds(s.LogonTimeoutSeconds);
  line_.Write("\r\nKAVEL offline mail\r\n");
  LogonResult logon = RunLogon(line_, s, access, address, log_, until, args.Caller);
  // No Refuse here: what the caller and the log are told of a failed logon is the dialogue's
  // business.
  if (!logon.LoggedOn) return 1;

  const std::string name = logon.User.Name;
  // The line has room for two words of name. "A B C" has two blanks and would push every later
  // item one place on.
  if (std::count(name.begin(), name.end(), ' ') > 1)
    return Refuse("Your name cannot be handed to the door: ask the sysop.",
                  "refused " + Quoted(name) + ": a name of more than two words does not fit the drop file");
  DropFileValues drop;
  drop.Name = name;
  drop.Speed = s.ConnectSpeed;
  drop.Minutes = static_cast<uint16_t>(TimeLimitOf(s, logon.User.Class));
  drop.LogonMinute = MinuteOfDay();
  if (!ClassAuthorities(board, logon.User, drop.Authorities, why))
    return Refuse("The board cannot take calls now.", "the password classes cannot be read: " + why);

  // The terminal is asked first, and the caller only if it does not answer. Anything but a single
  // Y or y, a time-out included, means no colour.
  drop.Ansi = line_.AnswersAnsi(std::chrono::steady_clock::now() + AnsiAnswerWait);
  if (!drop.Ansi) {
    line_.Write("\r\nDoes your terminal show ANSI colour (Y/N)? ");
    LineAnswer ansi = line_.ReadLine(1, true, until);
    drop.Ansi = ansi.Status == LineStatus::Ok && (ansi.Text == "Y" || ansi.Text == "y");
  }

  // A node is taken only after the logon and the questions, so a caller still typing does not keep
  // one busy.
  std::vector<NodeProblem> nodeProblems;
  std::optional<NodeChoice> node = PickNode(s.Nodes, s.WorkDrive,
                                            "front-end call of " + name + " from " + address + ", pid " +
                                                std::to_string(getpid()),
                                            nodeProblems);
  // Logged even when a node was found, since PickNode passes over the unusable ones before it.
  for (const NodeProblem& p : nodeProblems) log_.Line("node " + p.HostDir + " cannot be used: " + p.Text);
  if (!node) return Refuse("All lines are busy, call again later", "all nodes busy for " + Quoted(name) + " from " + address);

  // The node's lock is held by now, so the file goes into a directory this call has claimed.
  if (!WriteDropFile(node->HostDir, drop, why))
    return Refuse("The board cannot take calls now.", "the drop file cannot be written: " + why);
  log_.Line("hand-off of " + Quoted(name) + " from " + address + " to node " + std::to_string(node->Node));
  // Has to end before the door starts, because the door reads and writes the same connection.
  line_.Finish(std::chrono::steady_clock::now() + TelnetResetWait);
  handedOff_ = true;
  const int code = RunDoor(s, *node, mode_, in_, out_, log_.Descriptor() >= 0 ? log_.Descriptor() : STDERR_FILENO);
  if (code < 0) {
    log_.Line("the door " + s.Door + " cannot be started");
    return 1;
  }
  log_.Line("call of " + Quoted(name) + " on node " + std::to_string(node->Node) + " ended, exit code " +
            std::to_string(code));
  return code;
}

}  // namespace

int RunKvCall(const std::vector<std::string>& args) {
  Arguments a = ParseArguments(args);
  // Mistakes, help and version are dealt with while standard output is still the one the program
  // was started with.
  if (!a.Wrong.empty()) {
    std::fprintf(stderr, "kvcall: %s (kvcall --help)\n", a.Wrong.c_str());
    return 2;
  }
  if (a.Help) return std::fputs(HelpText, stdout), 0;
  if (a.Version) return std::printf("KVCALL %s\n", KvCallVersion), 0;

  // The connection is kept on descriptors of its own; standard output
  // goes nowhere, so nothing the door's own routines print on their way
  // (a usage error's text, a Linux path) can reach the caller.
  const int in = dup(STDIN_FILENO), out = dup(STDOUT_FILENO);
  if (in < 0 || out < 0) return 1;
  // The door gets the connection as its descriptors 0 and 1 through dup2, whose copies do not
  // carry this flag; these two must not reach it as extras.
  fcntl(in, F_SETFD, FD_CLOEXEC);
  fcntl(out, F_SETFD, FD_CLOEXEC);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
  }
  // A write to a line that has hung up then fails with an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);  // the door gets the hang-up; this side clears up after it
  // An option wins over the test. The test looks at `in`, because standard input is /dev/null by
  // now.
  const LineMode mode = a.Mode >= 0 ? static_cast<LineMode>(a.Mode)
                                     : (IsSocket(in) ? LineMode::Telnet : LineMode::Terminal);
  Call call(in, out, mode);
  return call.Run(a);
}

}  // namespace kavel
