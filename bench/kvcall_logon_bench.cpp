// Times a caller's way to the door's main menu through the logon front end
// (kvcall: name, password checked against its argon2id hash, the
// terminal's answer to the cursor request, a free node, the drop file,
// the door started) against the door started directly on the same board
// with the drop file in place, as the host starts it. Both are whole
// processes on a socket whose far end is this program, playing the
// caller; a run ends with the caller hanging up at the menu. Runs
// alternate, front end then door, and the ratio is that of each pair.
//
//   bench_kvcall_logon make DIR        writes the board
//   bench_kvcall_logon run DIR [RUNS]  pairs of runs (default 9)
//
// The programs are those beside this one (a Release build made with
// -DKAVEL_BENCH=ON).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "door/records/caller_passwords.h"
#include "fixtures/lib/board_writer.h"
#include "fixtures/lib/presets.h"
#include "platform/password_hash.h"

namespace {

using namespace kavel;
using namespace kavel::bench;  // the clock, the median, the programs' directory
namespace fs = std::filesystem;

constexpr const char* Password = "harbour-light";
constexpr const char* MenuPrompt = "G)oodbye: ";
constexpr int StepMs = 30000;

std::string NodeDir(const std::string& dir) { return dir + "/c/GT/NODE1"; }

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The demo board in DIR/c, one node directory C:\GT\NODE1 with its own
// GT.CNF, the work drive DIR/work, the caller's password and kvcall.conf.
void MakeBoard(const std::string& dir) {
  fixture::Board b = fixture::DemoBoard(dir + "/c");
  b.Drop.reset();
  fixture::WriteBoard(b);
  std::string host;
  for (const std::string& line : fixture::HostConfigLines(b)) host += line + "\r\n";
  WriteText(NodeDir(dir) + "/GT.CNF", host + "LN 1\r\nLR C:\\GT\r\nBB C:\\GT\r\nLO C:\\GT\r\n");
  fs::create_directories(dir + "/work");
  fs::create_directories(dir + "/bin");
  for (const char* name : {"pkzip", "pkunzip", "gsz"}) {
    WriteText(dir + "/bin/" + name, "#!/bin/sh\nexit 0\n");
    chmod((dir + "/bin/" + name).c_str(), 0755);
  }
  WriteText(dir + "/c/GT/" + PasswordFileName,
            WithPasswordHash("", "JOHN DOE", HashPassword(Password).value()));
  WriteText(dir + "/kvcall.conf", "DOS_DRIVE_C=" + dir + "/c\nDOS_DRIVE_D=" + dir + "/work\nPATH=" + dir +
                                      "/bin\nDOOR=" + OwnDirectory() + "/kavel\nWORK_DRIVE=D:\nNODE=C:\\GT\\NODE1\n");
}

// The drop file as the host writes it just before it starts the door, with
// the values kvcall writes.
void WriteDropFile(const std::string& dir) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char minute[8];
  std::snprintf(minute, sizeof minute, "%02d:%02d", t.tm_hour, t.tm_min);
  WriteText(NodeDir(dir) + "/GTUSER.BBS", "1 John Doe FAFR 115200 ANSI 1 60 60 " + std::string(minute) + "\r\n");
}

// A program on one end of a socket pair, the caller on the other.
class Call {
 public:
  Call(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    fd_ = sv[0];
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (std::string& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      dup2(sv[1], STDIN_FILENO);
      dup2(sv[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      execv(cargv[0], cargv.data());
      _exit(127);
    }
    close(sv[1]);
  }
  ~Call() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  // Reads until `text` comes after what was seen before; false on end of
  // file or after the time-out.
  bool WaitFor(const std::string& text) {
    const auto until = Clock::now() + std::chrono::milliseconds(StepMs);
    while (received_.find(text, seen_) == std::string::npos) {
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      received_.append(buffer, static_cast<size_t>(n));
    }
    seen_ = received_.find(text, seen_) + text.size();
    return true;
  }
  void Send(const std::string& text) { (void)!write(fd_, text.data(), text.size()); }
  // The caller hangs up; the program's end is waited for.
  void HangUp() {
    close(fd_);
    fd_ = -1;
  }
  const std::string& Received() const { return received_; }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string received_;
  size_t seen_ = 0;
};

// The front end's steps: to its name prompt, from the password to the
// cursor request (the hash checked), from the terminal's answer to the
// main menu (the node, the drop file, the door's start-up).
struct Steps {
  double Prompt = 0, Check = 0, HandOff = 0;
};

// Seconds from the start to the main menu's prompt; negative when it never
// came.
double FrontEnd(const std::string& dir, Steps& steps) {
  const auto start = Clock::now();
  Call call({OwnDirectory() + "/kvcall", "--terminal", "--config", dir + "/kvcall.conf"}, {});
  if (!call.WaitFor("Your name: ")) return -1;
  steps.Prompt = Seconds(start);
  call.Send("John Doe\r");
  if (!call.WaitFor("Password: ")) return -1;
  const auto typed = Clock::now();
  call.Send(std::string(Password) + "\r");
  // A terminal answers the cursor request at once.
  if (!call.WaitFor("\x1b[6n")) return -1;
  steps.Check = Seconds(typed);
  const auto answered = Clock::now();
  call.Send("\x1b[1;1R");
  if (!call.WaitFor(MenuPrompt)) {
    std::cerr << call.Received() << "\n";
    return -1;
  }
  steps.HandOff = Seconds(answered);
  const double seconds = Seconds(start);
  call.HangUp();
  return seconds;
}

double Door(const std::string& dir) {
  WriteDropFile(dir);
  const auto start = Clock::now();
  Call call({OwnDirectory() + "/kavel", ".", "D:"},
            {"DOS_DRIVE_C=" + dir + "/c", "DOS_DRIVE_D=" + dir + "/work", "PATH=" + dir + "/bin",
             "GTPATH=C:\\GT\\NODE1", "DOS_COM1=stdio"});
  if (!call.WaitFor(MenuPrompt)) {
    std::cerr << call.Received() << "\n";
    return -1;
  }
  const double seconds = Seconds(start);
  call.HangUp();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_kvcall_logon make DIR | run DIR [RUNS]\n";
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const std::string mode = argv[1], dir = fs::absolute(argv[2]).string();
  if (mode == "make") {
    MakeBoard(dir);
    return 0;
  }
  if (mode != "run") {
    std::cerr << "unknown mode " << mode << "\n";
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  std::vector<double> front, door, ratio, prompt, check, handOff;
  // The first pair makes the caller's door records and warms the caches;
  // it is not counted.
  for (int r = 0; r <= runs; ++r) {
    Steps steps;
    const double f = FrontEnd(dir, steps);
    const double d = Door(dir);
    if (f < 0 || d < 0) {
      std::cerr << (f < 0 ? "the front end" : "the door") << " did not reach the main menu\n";
      return 1;
    }
    if (r == 0) continue;
    front.push_back(f);
    door.push_back(d);
    ratio.push_back(f / d);
    prompt.push_back(steps.Prompt);
    check.push_back(steps.Check);
    handOff.push_back(steps.HandOff);
  }
  std::printf("medians of %d pairs\n", runs);
  std::printf("through kvcall      %.4f s\n", Median(front));
  std::printf("  to the name prompt %.4f s\n", Median(prompt));
  std::printf("  password checked  %.4f s\n", Median(check));
  std::printf("  hand-off to menu  %.4f s\n", Median(handOff));
  std::printf("door started alone  %.4f s\n", Median(door));
  std::printf("kvcall / door       %.2f\n", Median(ratio));
  return 0;
}
