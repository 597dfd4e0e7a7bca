/*
 * Starts a private sshd on a loopback port and builds the ssh command line that reaches it. The
 * constructor does the whole set-up: it makes the keys, writes the configuration and tries Start
 * on up to five ports. A failure is not thrown but left as text in unavailable_, so Client and
 * ClientCommand are of use only while that is empty. pid_ is shared by Start and the destructor,
 * and is above zero only while there is a child still to be ended and reaped.
 */
#include "tests/support/test_sshd.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/shell_command.h"
#include "tests/support/standin_run.h"

namespace kavel::test {

namespace {

constexpr const char* Sshd = "/usr/sbin/sshd";
constexpr const char* Ssh = "/usr/bin/ssh";
constexpr const char* KeyGen = "/usr/bin/ssh-keygen";
constexpr int StartMs = 10000;

// A loopback port free a moment ago: sshd binds it itself, and a start
// that lost the race is tried again on another.
int FreePort() {
  // The port stays zero in the bind, so the kernel picks a free one, which getsockname reads back.
  // Any failure returns 0.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

std::string UserName() {
  const passwd* pw = getpwuid(getuid());
  return pw ? pw->pw_name : "";
}

bool Has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

TestSshd::TestSshd(const std::string& keyOptions, const std::string& config) {
  if (access(Sshd, X_OK) != 0 || access(Ssh, X_OK) != 0 || access(KeyGen, X_OK) != 0) {
    unavailable_ = "OpenSSH is not installed (scripts/install-deps adds openssh-server and openssh-client)";
    return;
  }
  if (UserName().empty()) {
    unavailable_ = "the current user has no name";
    return;
  }
  // sshd started by root separates privileges into this directory, which
  // only its own package's service makes.
  if (getuid() == 0 && mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) {
    unavailable_ = "/run/sshd cannot be made";
    return;
  }
  // ssh-keygen writes the public half beside each key as .pub; client_key.pub is read below.
  for (const char* key : {"host_key", "client_key"})
    if (RunIn(dir_.path(), {KeyGen, "-q", "-t", "ed25519", "-N", "", "-f", dir_ / key}) != 0) {
      unavailable_ = "ssh-keygen failed";
      return;
    }
  const std::string clientKey = ReadFile(dir_ / "client_key.pub");
  // Options and key must share one line, parted by a space: "restrict" gives "restrict ssh-ed25519
  // ...".
  WriteFile(dir_ / "authorized_keys", (keyOptions.empty() ? "" : keyOptions + " ") + clientKey);
  std::string lines = "ListenAddress 127.0.0.1\nHostKey " + dir_ / "host_key" + "\nAuthorizedKeysFile " +
                      dir_ / "authorized_keys" +
                      "\nPidFile none\nUsePAM no\nStrictModes no\nPubkeyAuthentication yes\n"
                      "PasswordAuthentication no\nKbdInteractiveAuthentication no\nPrintMotd no\n"
                      "PrintLastLog no\n";
  // The sanitizers' settings reach the programs the session runs.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* v = std::getenv(name); v && *v) lines += "SetEnv " + std::string(name) + "=" + v + "\n";
  // The caller's lines go last: sshd keeps the first value of most keywords, and a Match block
  // here cannot swallow the fixed lines.
  WriteFile(dir_ / "sshd_config", lines + config);
  // Only a taken port is worth another try; any other failure would repeat. Each start truncates
  // the log, so Log() speaks of the latest attempt.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Start(FreePort())) return;
    if (!Has(Log(), "Address already in use")) break;
  }
  unavailable_ = "sshd did not start: " + Log();
}

bool TestSshd::Start(int port) {
  const std::string log = dir_ / "sshd.log";
  // -D keeps sshd in the foreground, so pid_ is the server itself; -e logs to standard error,
  // which the child points at the log file.
  std::vector<std::string> args = {Sshd, "-D", "-e", "-f", dir_ / "sshd_config", "-p", std::to_string(port)};
  std::vector<char*> argv;
  // The pointers lead into args, which must stay unchanged until the exec.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execv(Sshd, argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
  }
  const std::string ready = "Server listening on 127.0.0.1 port " + std::to_string(port);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartMs);
  while (std::chrono::steady_clock::now() < until) {
    if (Exists(log) && Has(ReadFile(log), ready.c_str())) {
      port_ = port;
      return true;
    }
    int status = 0;
    // The child is reaped here, so pid_ must be cleared: its number may soon belong to another
    // process.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return false;
}

TestSshd::~TestSshd() {
  // Without this check kill(-1) would signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::vector<std::string> TestSshd::Client() const {
  // -F /dev/null and IdentitiesOnly keep the user's own settings and agent keys out; BatchMode
  // makes ssh fail where it would otherwise wait at a prompt.
  return {Ssh, "-F", "/dev/null", "-tt", "-e", "none", "-i", dir_ / "client_key", "-p", std::to_string(port_),
          "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no",
          "-o", "UserKnownHostsFile=" + dir_ / "known_hosts", "-o", "LogLevel=ERROR", UserName() + "@127.0.0.1"};
}

std::string TestSshd::ClientCommand() const {
  std::string line;
  for (const std::string& a : Client()) line += (line.empty() ? "" : " ") + ShellQuoted(a);
  return line;
}

std::string TestSshd::Log() const {
  const std::string log = dir_ / "sshd.log";
  return Exists(log) ? ReadFile(log) : std::string();
}

}  // namespace kavel::test
