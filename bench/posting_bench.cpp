// Times posting a REP upload into conferences of different sizes: the cost
// of a reply should not depend on how many messages the base holds.
//
//   bench_posting make DIR BASE            writes a board whose conference 1
//                                          holds BASE messages
//   bench_posting post DIR REPLIES [x]     posts REPLIES replies (x: with the
//                                          express duplicate scan) into a
//                                          fresh copy of the board in DIR,
//                                          left in DIR.run
//   bench_posting all DIR [RUNS]           bases 1k, 10k and 25k, 1,000 and
//                                          5,000 replies, with and without x;
//                                          medians of RUNS (default 3) and
//                                          the ratio of each base to 1k
//
// No reply is a duplicate, so every check compares against the whole base.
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
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/message_base.h"
#include "door/startup/door_handlers.h"
#include "door/upload/reply_reader.h"
#include "fixtures/lib/board.h"
#include "fixtures/lib/board_writer.h"

namespace {

using namespace kavel;
namespace fs = std::filesystem;
using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr char BenchBoardId[] = "BENCHBBS";

void MakeBoard(const std::string& dir, int base) {
  fixture::Board b(dir);
  b.AddUser("John Doe");
  b.AddUser("Ann Lee");
  b.Caller("John Doe");
  auto& general = b.AddConference(1, "General");
  b.AddConference(9, "Sysop");
  const std::vector<std::string> lines = {"A message of the base, three lines long.",
                                          "Its subject is numbered, so no two are alike.",
                                          "---"};
  for (int m = 0; m < base; ++m)
    general.AddMessage("Ann Lee", "All", "Message " + std::to_string(m)).Lines = lines;
  fixture::WriteBoard(b);
}

std::string Field(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// A reply file of `count` distinct replies to conference 1.
std::string ReplyFile(int count) {
  std::string file = Field(BenchBoardId, 128);
  for (int i = 0; i < count; ++i) {
    std::string text = "Reply number " + std::to_string(i) + ", a line of text.\xE3" +
                       "A second line to make it a real reply.\xE3";
    if (text.size() % 128) text.append(128 - text.size() % 128, ' ');
    std::string header = " " + Field("1", 7) + Field("03-07-96", 8) + Field("09:05", 5) +
                         Field("ALL", 25) + Field("JOHN DOE", 25) +
                         Field("Reply " + std::to_string(i), 25) + std::string(12, ' ') +
                         Field("", 8) + Field(std::to_string(1 + text.size() / 128), 6) + "\xE1" +
                         std::string(5, '\0');
    file += header + text;
  }
  return file;
}

// Posts `replies` replies into a fresh copy of the board in `dir`; seconds
// of ReadReplies alone.
double Post(const std::string& dir, int replies, bool express) {
  const std::string run = dir + ".run";
  fs::remove_all(run);
  fs::copy(dir, run, fs::copy_options::recursive);
  setenv("DOS_DRIVE_C", run.c_str(), 1);
  auto ctx = std::make_unique<Context>();
  InstallDoorHandlers(*ctx);
  Session& s = ctx->session;
  s.HostDir = s.Host.DataDir = s.Host.TextDir = s.Host.LogDir = "C:\\GT";
  s.LocalSession = true;
  s.Opt.LogEnabled = false;
  s.Opt.ExpressDupScan = express;
  s.WorkDir = "C:\\KAVEL1.WRK";
  s.CallerName = "John Doe";
  s.CallerKey = s.CallerToName = "JOHN DOE";
  ctx->terminal.Display = LocalDisplay::None;
  ctx->config.BoardId = BenchBoardId;
  ctx->config.SysopName = "Sam Sysop";
  ctx->conferences.SysopConference = 9;
  ctx->hostUser.Name = "John Doe";
  ctx->hostUser.UserNumber = 1;
  fs::create_directories(run + "/KAVEL1.WRK");
  MakeUserSettingsDir(*ctx);
  for (uint16_t n : {uint16_t{1}, uint16_t{9}}) {
    Conference c;
    c.Number = n;
    c.Name = n == 1 ? "General" : "Sysop";
    c.NetId = "LO";
    c.Directory = "C:\\GT\\CONF" + std::to_string(n);
    c.State = Joined;
    c.ScanMode = 3;
    ctx->conferences.Entries.push_back(c);
  }
  for (Conference& c : ctx->conferences.Entries) OpenConferenceBase(*ctx, c);
  {
    std::ofstream rep(run + "/KAVEL1.WRK/" + BenchBoardId + ".MSG", std::ios::binary);
    rep << ReplyFile(replies);
  }
  const uint16_t before = ctx->conferences.Entries[0].High;
  auto start = Clock::now();
  const UploadOutcome outcome = ReadReplies(*ctx);
  double seconds = Seconds(start);
  if (outcome != UploadOutcome::Done) std::cerr << "the reply file was not read\n";
  OpenConferenceBase(*ctx, ctx->conferences.Entries[0]);
  if (ctx->conferences.Entries[0].High - before != replies)
    std::cerr << "posted " << ctx->conferences.Entries[0].High - before << " of " << replies << "\n";
  return seconds;  // the posted copy stays in DIR.run until the next run
}

int All(const std::string& dir, int runs) {
  const int bases[] = {1000, 10000, 25000};
  for (int base : bases) MakeBoard(dir + "/base" + std::to_string(base), base);
  std::printf("%-8s %-4s %8s %8s %8s   %s\n", "replies", "x", "1k", "10k", "25k",
              "ratio 10k/1k 25k/1k");
  for (int replies : {1000, 5000}) {
    for (bool express : {false, true}) {
      double t[3];
      for (int i = 0; i < 3; ++i) {
        std::vector<double> v;
        for (int r = 0; r < runs; ++r)
          v.push_back(Post(dir + "/base" + std::to_string(bases[i]), replies, express));
        t[i] = Median(v);
      }
      std::printf("%-8d %-4s %7.3fs %7.3fs %7.3fs   %.2f %.2f\n", replies, express ? "x" : "-",
                  t[0], t[1], t[2], t[1] / t[0], t[2] / t[0]);
    }
  }
  for (int base : bases) {
    fs::remove_all(dir + "/base" + std::to_string(base));
    fs::remove_all(dir + "/base" + std::to_string(base) + ".run");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_posting make DIR BASE | post DIR REPLIES [x] | all DIR [RUNS]\n";
    return 2;
  }
  // The drive mapping must be absolute.
  const std::string mode = argv[1], dir = fs::absolute(argv[2]).string();
  if (mode == "make" && argc > 3) {
    MakeBoard(dir, std::atoi(argv[3]));
    return 0;
  }
  if (mode == "post" && argc > 3) {
    const bool express = argc > 4 && std::string(argv[4]) == "x";
    std::printf("posting  %.3f s\n", Post(dir, std::atoi(argv[3]), express));
    return 0;
  }
  if (mode == "all") return All(dir, argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
  std::cerr << "unknown mode " << mode << "\n";
  return 2;
}
