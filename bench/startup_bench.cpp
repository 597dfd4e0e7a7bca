// Times the start-up of a local call on a board of 2,000 conferences, all
// joined, nothing new, against a minimal program that reads GTMDIR.BBS and
// every conference's control records (MESSAGE.CTL, USER_MSG.CTL,
// USER_MSG.IDX) once each: the whole start-up, from the command line to
// the main menu's prompt, and the pass over the message directory and
// the conferences alone.
//
//   bench_startup make DIR [CONFERENCES]   writes the board
//   bench_startup run DIR [RUNS]           medians of RUNS (default 5)
//   bench_startup door|reference DIR       one run alone
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/startup/call_end.h"
#include "door/data/message_directory.h"
#include "door/startup/door_handlers.h"
#include "door/startup/early_phase.h"
#include "door/startup/start_session.h"
#include "fixtures/lib/board.h"
#include "fixtures/lib/board_writer.h"

namespace {

using namespace kavel;
namespace fs = std::filesystem;
using bench::Clock;
using bench::Median;
using bench::Seconds;

// The board; the same every time for the same arguments.
fixture::Board BenchBoard(const std::string& dir, int conferences) {
  fixture::Board b(dir);
  b.AddUser("John Doe");
  b.Caller("John Doe");
  b.Drop->Connection = "LOCAL";
  // A caller who has used the door before: no first-visit help.
  fixture::DoorUser known;
  known.Name = "JOHN DOE";
  known.TimesUsed = 3;
  b.DoorUsers.push_back(known);
  for (int n = 1; n <= conferences; ++n) {
    auto& c = b.AddConference(static_cast<uint16_t>(n), "Conf" + std::to_string(n));
    c.AddMessage("Ann Lee", "All", "Old").Lines = {"Read already."};
    fixture::Join j;
    j.UserName = "John Doe";
    j.LastRead = 1;
    c.Joins.push_back(j);
    if (n == 1) c.IsSysopBase = true;
  }
  return b;
}

void MakeBoard(const std::string& dir, int conferences) {
  fixture::Board b = BenchBoard(dir, conferences);
  fixture::WriteBoard(b);
  // The programs the door looks for on the PATH.
  fs::create_directories(dir + "/bin");
  for (const char* name : {"pkzip", "pkunzip", "gsz"}) {
    std::ofstream(dir + "/bin/" + name) << "#!/bin/sh\nexit 0\n";
    chmod((dir + "/bin/" + name).c_str(), 0755);
  }
  fs::create_directories(dir + "/work");
  std::ofstream(dir + "/conferences") << conferences << "\n";
}

// The drop file with the logon time of now, as the host writes it just
// before it starts the door.
void WriteDropFile(const std::string& dir) {
  fixture::Board b = BenchBoard(dir, 0);
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  b.Drop->LogonTime = std::to_string(t.tm_hour) + ":" + (t.tm_min < 10 ? "0" : "") + std::to_string(t.tm_min);
  std::ofstream(b.Native(b.HostDir + "\\GTUSER.BBS"), std::ios::binary) << fixture::DropFileLine(*b.Drop) << "\r\n";
}

// The door from its command line to the main menu's prompt, as the host
// starts it for a local call; the caller then quits. Returns the seconds to
// the prompt, or a negative figure when the prompt never came.
double WholeStartUp(const std::string& dir, size_t& joined) {
  const std::string start = fs::current_path().string();
  setenv("DOS_DRIVE_C", dir.c_str(), 1);
  setenv("DOS_DRIVE_D", (dir + "/work").c_str(), 1);
  setenv("GTPATH", "C:\\GT", 1);
  setenv("PATH", (dir + "/bin").c_str(), 1);
  setenv("COMSPEC", "/bin/sh", 1);
  auto ctx = std::make_unique<Context>();
  InstallDoorHandlers(*ctx);
  Clock::time_point began, prompt{};
  ctx->terminal.Display = LocalDisplay::Transcript;
  ctx->terminal.FatalPauseMs = 0;
  std::string shown;
  ctx->terminal.TranscriptSink = [&](std::string_view text) {
    if (prompt != Clock::time_point{}) return;
    shown += text;  // the prompt may come in pieces
    if (shown.find("C)onfig") != std::string::npos) prompt = Clock::now();
  };
  ctx->session.UsageWaitSeconds = 0;
  for (char c : std::string("Q\r")) ctx->terminal.LocalKeys.push_back(LocalKey{static_cast<unsigned char>(c), false});
  began = Clock::now();
  // The call ends with the Q typed above, as the program entry ends it.
  static_cast<void>(RunToCallEnd(*ctx, [&] {
    StartSession(*ctx, RunEarlyPhase(*ctx, std::vector<std::string>{".", "D:"}));
    joined = 0;
    for (const Conference& c : ctx->conferences.Entries)
      if (c.State == Joined) ++joined;
    static_cast<void>(RunMainMenu(*ctx));
  }));
  fs::current_path(start);
  if (prompt == Clock::time_point{}) return -1;
  return std::chrono::duration<double>(prompt - began).count();
}

double Door(const std::string& dir, size_t& joined) {
  setenv("DOS_DRIVE_C", dir.c_str(), 1);
  auto ctx = std::make_unique<Context>();
  InstallDoorHandlers(*ctx);
  Session& s = ctx->session;
  s.HostDir = s.Host.DataDir = s.Host.TextDir = s.Host.LogDir = "C:\\GT";
  s.LocalSession = true;
  s.Opt.LogEnabled = false;
  s.CallerName = "John Doe";
  s.CallerKey = s.CallerToName = "JOHN DOE";
  s.CallerClass = 'A';
  ctx->terminal.Display = LocalDisplay::None;
  // The caller as MakeBoard wrote it (the fixture numbers and stamps its
  // users the same way every time).
  fixture::Board b(dir);
  const fixture::User& caller = b.AddUser("John Doe");
  ctx->hostUser.Name = caller.Name;
  ctx->hostUser.UserNumber = caller.Number;
  ctx->hostUser.UserStamp = caller.Stamp;
  ctx->board.IsSysop = true;
  auto start = Clock::now();
  LoadMessageDirectory(*ctx);
  DropUnnamed(*ctx);
  OpenConferenceBases(*ctx);
  double seconds = Seconds(start);
  joined = 0;
  for (const Conference& c : ctx->conferences.Entries)
    if (c.State == Joined) ++joined;
  return seconds;
}

// GTMDIR.BBS and each conference's three control files, opened, read and
// closed once.
double Reference(const std::string& dir, int conferences) {
  auto start = Clock::now();
  std::ifstream mdir(dir + "/GT/GTMDIR.BBS", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(mdir)), std::istreambuf_iterator<char>());
  size_t bytes = text.size();
  std::vector<char> buffer(504 * 6);
  for (int n = 1; n <= conferences; ++n) {
    const std::string conf = dir + "/GT/CONF" + std::to_string(n) + "/";
    for (const char* name : {"MESSAGE.CTL", "USER_MSG.CTL", "USER_MSG.IDX"}) {
      int fd = open((conf + name).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      ssize_t got = read(fd, buffer.data(), buffer.size());
      if (got > 0) bytes += static_cast<size_t>(got);
      close(fd);
    }
  }
  double seconds = Seconds(start);
  if (bytes == 0) std::cerr << "nothing read\n";
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_startup make DIR [CONFERENCES] | run DIR [RUNS] | door|reference DIR\n";
    return 2;
  }
  const std::string mode = argv[1], dir = fs::absolute(argv[2]).string();
  if (mode == "make") {
    MakeBoard(dir, argc > 3 ? std::atoi(argv[3]) : 2000);
    return 0;
  }
  // One start-up or one reference run alone, for timing the whole process
  // from outside (e.g. /usr/bin/time -v).
  if (mode == "door" || mode == "reference") {
    int conferences = 0;
    std::ifstream(dir + "/conferences") >> conferences;
    size_t joined = 0;
    if (mode == "reference") return Reference(dir, conferences) > 0 ? 0 : 1;
    WriteDropFile(dir);
    return WholeStartUp(dir, joined) > 0 && joined == static_cast<size_t>(conferences) ? 0 : 1;
  }
  if (mode != "run") {
    std::cerr << "unknown mode " << mode << "\n";
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  int conferences = 0;
  std::ifstream(dir + "/conferences") >> conferences;
  std::vector<double> whole, pass, reference, wholeRatio, passRatio;
  size_t joined = 0, joinedWhole = 0;
  // The first round warms the caches and is not counted.
  for (int r = 0; r <= runs; ++r) {
    WriteDropFile(dir);
    double w = WholeStartUp(dir, joinedWhole);
    if (w < 0) {
      std::cerr << "the door did not reach its menu\n";
      return 1;
    }
    double p = Door(dir, joined);
    double ref = Reference(dir, conferences);
    if (r == 0) continue;
    whole.push_back(w);
    pass.push_back(p);
    reference.push_back(ref);
    wholeRatio.push_back(w / ref);
    passRatio.push_back(p / ref);
  }
  std::printf("conferences joined    %zu of %d (whole start-up %zu)\n", joined, conferences, joinedWhole);
  std::printf("medians of %d runs\n", runs);
  std::printf("start-up to the menu  %.4f s\n", Median(whole));
  std::printf("start-up pass alone   %.4f s\n", Median(pass));
  std::printf("reference             %.4f s\n", Median(reference));
  std::printf("whole / reference     %.2f\n", Median(wholeRatio));
  std::printf("pass / reference      %.2f\n", Median(passRatio));
  return 0;
}
