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
//   bench_posting nodes DIR [REPLIES] [RUNS]
//                                          1, 2, 4 and 8 nodes (processes)
//                                          posting REPLIES each (default
//                                          1,000) at the same moment, into one
//                                          conference and each into its own;
//                                          replies a second and the ratio to
//                                          one node, medians of RUNS
//   bench_posting together DIR NODES [REPLIES] [own]
//                                          one run of NODES nodes, into one
//                                          conference (own: each into its
//                                          own), for a profiler to watch
//
// No reply is a duplicate, so every check compares against the whole base.
#include <sys/wait.h>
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

#include "bench/bench_timing.h"
#include "door/core/context.h"
#include "door/core/fatal_error.h"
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

constexpr uint16_t SysopConference = 99;
constexpr int MaxNodes = 8;

// Conference 1 holds `base` messages; 2 to MaxNodes are empty, for nodes
// that post into a conference of their own.
void MakeBoard(const std::string& dir, int base) {
  fixture::Board b(dir);
  b.AddUser("John Doe");
  b.AddUser("Ann Lee");
  b.Caller("John Doe");
  auto& general = b.AddConference(1, "General");
  for (uint16_t n = 2; n <= MaxNodes; ++n) b.AddConference(n, "Area " + std::to_string(n));
  b.AddConference(SysopConference, "Sysop");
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

// A reply file of `count` distinct replies to `conference`; `node` tells
// the subjects of different nodes apart.
std::string ReplyFile(int count, uint16_t conference = 1, int node = 0) {
  std::string file = Field(BenchBoardId, 128);
  for (int i = 0; i < count; ++i) {
    std::string text = "Reply number " + std::to_string(i) + ", a line of text.\xE3" +
                       "A second line to make it a real reply.\xE3";
    if (text.size() % 128) text.append(128 - text.size() % 128, ' ');
    std::string header = " " + Field(std::to_string(conference), 7) + Field("03-07-96", 8) +
                         Field("09:05", 5) + Field("ALL", 25) + Field("JOHN DOE", 25) +
                         Field("Reply " + std::to_string(node) + "/" + std::to_string(i), 25) +
                         std::string(12, ' ') +
                         Field("", 8) + Field(std::to_string(1 + text.size() / 128), 6) + "\xE1" +
                         std::string(5, '\0');
    file += header + text;
  }
  return file;
}

// Copies the board in `dir` to DIR.run, where the posts go (it stays there
// until the next run).
std::string FreshCopy(const std::string& dir) {
  const std::string run = dir + ".run";
  fs::remove_all(run);
  fs::copy(dir, run, fs::copy_options::recursive);
  fs::create_directories(run + "/GT/KAVELUSR");  // not by nodes racing to make it
  setenv("DOS_DRIVE_C", run.c_str(), 1);
  return run;
}

// The door of node `node` on the copy in `run`, with the reply file of
// `replies` replies to `conference` in its work directory.
std::unique_ptr<Context> NodeContext(const std::string& run, int node, int replies, uint16_t conference,
                                     bool express) {
  auto ctx = std::make_unique<Context>();
  InstallDoorHandlers(*ctx);
  Session& s = ctx->session;
  s.HostDir = s.Host.DataDir = s.Host.TextDir = s.Host.LogDir = "C:\\GT";
  s.LocalSession = true;
  s.Opt.LogEnabled = false;
  s.Opt.ExpressDupScan = express;
  const std::string work = "KAVEL" + std::to_string(node + 1) + ".WRK";
  s.WorkDir = "C:\\" + work;
  s.CallerName = "John Doe";
  s.CallerKey = s.CallerToName = "JOHN DOE";
  ctx->terminal.Display = LocalDisplay::None;
  ctx->config.BoardId = BenchBoardId;
  ctx->config.SysopName = "Sam Sysop";
  ctx->conferences.SysopConference = SysopConference;
  ctx->hostUser.Name = "John Doe";
  ctx->hostUser.UserNumber = 1;
  fs::create_directories(run + "/" + work);
  MakeUserSettingsDir(*ctx);
  std::vector<uint16_t> numbers;
  for (uint16_t n = 1; n <= MaxNodes; ++n) numbers.push_back(n);
  numbers.push_back(SysopConference);
  for (uint16_t n : numbers) {
    Conference c;
    c.Number = n;
    c.Name = n == 1 ? "General" : n == SysopConference ? "Sysop" : "Area " + std::to_string(n);
    c.NetId = "LO";
    c.Directory = "C:\\GT\\CONF" + std::to_string(n);
    c.State = Joined;
    c.ScanMode = 3;
    ctx->conferences.Entries.push_back(c);
  }
  for (Conference& c : ctx->conferences.Entries) OpenConferenceBase(*ctx, c);
  std::ofstream rep(run + "/" + work + "/" + BenchBoardId + ".MSG", std::ios::binary);
  rep << ReplyFile(replies, conference, node);
  return ctx;
}

uint16_t High(Context& ctx, uint16_t conference) {
  Conference& c = *FindConference(ctx, conference);
  OpenConferenceBase(ctx, c);
  return c.High;
}

// Posts `replies` replies into a fresh copy of the board in `dir`; seconds
// of ReadReplies alone.
double Post(const std::string& dir, int replies, bool express) {
  const std::string run = FreshCopy(dir);
  auto ctx = NodeContext(run, 0, replies, 1, express);
  const uint16_t before = ctx->conferences.Entries[0].High;
  auto start = Clock::now();
  const UploadOutcome outcome = ReadReplies(*ctx);
  double seconds = Seconds(start);
  if (outcome != UploadOutcome::Done) std::cerr << "the reply file was not read\n";
  if (High(*ctx, 1) - before != replies)
    std::cerr << "posted " << High(*ctx, 1) - before << " of " << replies << "\n";
  return seconds;
}

// `nodes` processes post `replies` replies each into a fresh copy of the
// board, released together: seconds from the release until the last one
// is done. `shared`: all into conference 1, else node n into conference
// n + 1.
double PostFromNodes(const std::string& dir, int nodes, int replies, bool shared) {
  const std::string run = FreshCopy(dir);
  int go[2], ready[2];
  if (pipe(go) != 0 || pipe(ready) != 0) return -1;
  std::vector<pid_t> children;
  std::fflush(stdout);  // not written again by the children
  for (int node = 0; node < nodes; ++node) {
    pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      close(ready[0]);
      // A node that cannot start says so, and the others are not kept waiting.
      char c = 'E';
      try {
        auto ctx = NodeContext(run, node, replies, static_cast<uint16_t>(shared ? 1 : node + 1), false);
        c = 'R';
        if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 0) _exit(3);  // until the pipe closes
        _exit(ReadReplies(*ctx) == UploadOutcome::Done ? 0 : 1);
      } catch (const FatalErrorRaised& e) {
        std::cerr << "node " << node << ": " << e.Message << "\n";
        if (c == 'E' && write(ready[1], &c, 1) != 1) _exit(3);
        _exit(1);
      }
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(ready[1]);
  for (int i = 0; i < nodes; ++i) {
    char c = 'E';
    if (read(ready[0], &c, 1) != 1 || c != 'R') std::cerr << "a node did not start\n";
  }
  close(ready[0]);
  auto start = Clock::now();
  close(go[1]);
  bool failed = false;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  const double seconds = Seconds(start);
  if (failed) std::cerr << "a node failed\n";
  auto ctx = NodeContext(run, MaxNodes, 0, 1, false);
  int posted = 0;
  for (uint16_t n = 1; n <= MaxNodes; ++n) posted += High(*ctx, n) - (n == 1 ? 1000 : 0);
  if (posted != nodes * replies) std::cerr << "posted " << posted << " of " << nodes * replies << "\n";
  return seconds;
}

int Nodes(const std::string& dir, int replies, int runs) {
  const std::string board = dir + "/nodes";
  MakeBoard(board, 1000);
  std::printf("%d replies a node into a base of 1,000 messages\n", replies);
  std::printf("%-6s %-18s %-18s\n", "nodes", "one conference", "own conferences");
  double base[2] = {0, 0};
  for (int nodes : {1, 2, 4, 8}) {
    std::printf("%-6d", nodes);
    for (int shared = 1; shared >= 0; --shared) {
      std::vector<double> v;
      for (int r = 0; r < runs; ++r) v.push_back(PostFromNodes(board, nodes, replies, shared == 1));
      const double rate = nodes * replies / Median(v);
      if (nodes == 1) base[shared] = rate;
      std::printf(" %7.0f/s %5.2fx  ", rate, rate / base[shared]);
    }
    std::printf("\n");
  }
  fs::remove_all(board);
  fs::remove_all(board + ".run");
  return 0;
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
    std::cerr << "usage: bench_posting make DIR BASE | post DIR REPLIES [x] | all DIR [RUNS] | "
                 "nodes DIR [REPLIES] [RUNS] | together DIR NODES [REPLIES] [own]\n";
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
  if (mode == "together" && argc > 3) {
    const std::string board = dir + "/nodes";
    MakeBoard(board, 1000);
    const int nodes = std::clamp(std::atoi(argv[3]), 1, MaxNodes);
    const int replies = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1000;
    const bool own = argc > 5 && std::string(argv[5]) == "own";
    std::printf("%.0f replies/s\n", nodes * replies / PostFromNodes(board, nodes, replies, !own));
    return 0;
  }
  if (mode == "nodes")
    return Nodes(dir, argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000,
                 argc > 4 ? std::max(1, std::atoi(argv[4])) : 3);
  std::cerr << "unknown mode " << mode << "\n";
  return 2;
}
