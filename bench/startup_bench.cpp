// Times the start-up's pass over a board of 2,000 conferences, all joined,
// nothing new: the message directory and every conference's control
// records (MESSAGE.CTL, USER_MSG.CTL, USER_MSG.IDX), against a minimal
// program that reads GTMDIR.BBS and those records once each.
//
//   bench_startup make DIR [CONFERENCES]   writes the board
//   bench_startup run DIR [RUNS]           medians of RUNS (default 5)
#include <fcntl.h>
#include <unistd.h>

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

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/startup/door_handlers.h"
#include "door/startup/start_session.h"
#include "fixtures/lib/board.h"
#include "fixtures/lib/board_writer.h"

namespace {

using namespace kavel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void MakeBoard(const std::string& dir, int conferences) {
  fixture::Board b(dir);
  b.AddUser("John Doe");
  b.Caller("John Doe");
  for (int n = 1; n <= conferences; ++n) {
    auto& c = b.AddConference(static_cast<uint16_t>(n), "Conf" + std::to_string(n));
    c.AddMessage("Ann Lee", "All", "Old").Lines = {"Read already."};
    fixture::Join j;
    j.UserName = "John Doe";
    j.LastRead = 1;
    c.Joins.push_back(j);
    if (n == 1) c.IsSysopBase = true;
  }
  fixture::WriteBoard(b);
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
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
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
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (bytes == 0) std::cerr << "nothing read\n";
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_startup make DIR [CONFERENCES] | run DIR [RUNS]\n";
    return 2;
  }
  const std::string mode = argv[1], dir = fs::absolute(argv[2]).string();
  if (mode == "make") {
    MakeBoard(dir, argc > 3 ? std::atoi(argv[3]) : 2000);
    return 0;
  }
  if (mode != "run") {
    std::cerr << "unknown mode " << mode << "\n";
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  std::vector<double> door, reference;
  size_t joined = 0;
  for (int r = 0; r < runs; ++r) {
    door.push_back(Door(dir, joined));
    reference.push_back(Reference(dir, static_cast<int>(joined)));
  }
  std::printf("conferences joined    %zu\n", joined);
  std::printf("door start-up pass    %.4f s\n", Median(door));
  std::printf("reference             %.4f s\n", Median(reference));
  std::printf("door / reference      %.2f\n", Median(door) / Median(reference));
  return 0;
}
