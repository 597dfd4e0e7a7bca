// Times a packet build of a large board against copying the same message
// text files with cat, and against a minimal program doing the build's
// per-byte work (ReferenceSeconds).
//
//   bench_packet_build make DIR CONFERENCES MESSAGES   writes the board
//   bench_packet_build build DIR CONFERENCES MESSAGES [RUNS]  builds, times
//                                                            (medians of RUNS, 7)
//   bench_packet_build door|reference DIR CONFERENCES MESSAGES  one run alone
//
// The board: CONFERENCES conferences of MESSAGES messages each (at most
// 32,767), of about 1.2 KB; the caller's limits are raised so that the
// packet takes every message (23,000 of them make a MESSAGES.DAT of about
// 31,600 K, under the 32,767 K a packet may hold). "build" runs in a
// process of its own, so its peak memory is the door's alone; compare the
// figure across board sizes to see that it does not grow
// (packet_build_bench.sh runs the range of 10k to 23k messages in 10 to
// 200 conferences).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "door/core/context.h"
#include "door/core/download_state.h"
#include "door/data/message_base.h"
#include "door/download/packet_builder.h"
#include "door/startup/door_handlers.h"
#include "fixtures/lib/board.h"
#include "fixtures/lib/board_writer.h"
#include "platform/dos.h"

namespace {

using namespace kavel;
using bench::Clock;
using bench::Median;
using bench::Seconds;

void MakeBoard(const std::string& dir, int conferences, int perConference) {
  fixture::Board b(dir);
  b.AddUser("John Doe");
  b.Caller("John Doe");
  // 15 lines of up to 78 characters: about 1.2 KB a message, with a tab,
  // a byte the filter changes and a tear and origin line among them, as
  // mail has.
  std::vector<std::string> lines;
  for (int i = 0; i < 13; ++i)
    lines.push_back("Line " + std::to_string(i) + " " + std::string(70, static_cast<char>('a' + i)));
  lines[3].replace(20, 1, "\t");
  lines[7][30] = '\x01';
  lines.push_back("---");
  lines.push_back(" * Origin: The bench board, where packets are built (1:2/3)" + std::string(17, '.'));
  for (int n = 1; n <= conferences; ++n) {
    auto& c = b.AddConference(static_cast<uint16_t>(n), "Conf" + std::to_string(n));
    for (int m = 0; m < perConference; ++m)
      c.AddMessage("Ann Lee", "All", "Message " + std::to_string(m)).Lines = lines;
  }
  fixture::WriteBoard(b);
}

double CpuSeconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// The text files of the conferences the packet took messages from.
double CatSeconds(const std::string& dir, int conferences, const std::string& out) {
  std::string files;
  for (int n = 1; n <= conferences; ++n) files += " " + dir + "/GT/CONF" + std::to_string(n) + "/GTMSGS/*";
  std::string command = "cat" + files + " > " + out;
  auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::cerr << "cat failed\n";
  return Seconds(start);
}

// The minimal program doing the build's per-byte work: every header of
// MESSAGE.CTL read, each text file read and split into lines, tabs
// expanded, every byte through a filter table, E3h after each line, the
// text padded to 128-byte blocks behind a header block, and one index
// record per message. What the door does beyond that (selection, limits,
// wrapping, personal mail, the screen) is its overhead.
double ReferenceSeconds(const std::string& dir, int conferences, const std::string& outDir) {
  auto start = Clock::now();
  // The door empties its work directory first: the previous output goes.
  for (const auto& e : std::filesystem::directory_iterator(outDir)) std::filesystem::remove(e.path());
  uint8_t filter[256];
  for (int c = 0; c < 256; ++c) filter[c] = static_cast<uint8_t>(c < 32 && c != 27 ? '~' : c);
  std::FILE* dat = std::fopen((outDir + "/REF.DAT").c_str(), "wb");
  std::vector<char> block(128, ' ');
  std::fwrite(block.data(), 1, 128, dat);
  uint32_t blocks = 1;
  // The text of one message; grown, never shrunk, so that lines are
  // expanded into it without clearing it first.
  std::vector<char> text(1 << 16);
  size_t used = 0;
  std::vector<char> file;
  for (int n = 1; n <= conferences; ++n) {
    const std::string conf = dir + "/GT/CONF" + std::to_string(n);
    std::FILE* ndx = std::fopen((outDir + "/" + std::to_string(n) + ".NDX").c_str(), "wb");
    std::FILE* ctl = std::fopen((conf + "/MESSAGE.CTL").c_str(), "rb");
    uint8_t header[128];
    std::fread(header, 1, 128, ctl);  // the control record
    uint32_t number = 0, fileNumber = 0;
    size_t pos = 0;
    while (std::fread(header, 1, 128, ctl) == 128) {
      ++number;
      if ((number + 9) / 10 != fileNumber) {
        fileNumber = (number + 9) / 10;
        char name[16];
        std::snprintf(name, sizeof name, "%05u.MES", fileNumber);
        std::FILE* mes = std::fopen((conf + "/GTMSGS/" + name).c_str(), "rb");
        file.resize(1 << 16);
        size_t got = 0, n;
        while (mes && (n = std::fread(file.data() + got, 1, file.size() - got, mes)) > 0)
          if ((got += n) == file.size()) file.resize(2 * file.size());
        file.resize(got);
        if (mes) std::fclose(mes);
        pos = 0;
      }
      // Skip to this message's marker, then take lines up to the next one.
      used = 0;
      bool inText = false;
      const char* data = file.data();
      while (pos < file.size()) {
        const char* begin = data + pos;
        const char* lf = static_cast<const char*>(std::memchr(begin, '\n', file.size() - pos));
        const char* end = lf ? lf : data + file.size();
        pos = static_cast<size_t>(end - data) + 1;
        const char* stop = (end > begin && end[-1] == '\r') ? end - 1 : end;
        if (stop > begin && *begin == '\x18') {
          if (inText) {
            pos = static_cast<size_t>(begin - data);
            break;
          }
          inText = true;
          continue;
        }
        const size_t most = 8 * static_cast<size_t>(stop - begin) + 1 + 128;
        if (text.size() - used < most) text.resize(2 * (used + most));
        char* out = text.data() + used;
        size_t column = 0;
        for (const char* c = begin; c < stop; ++c) {
          if (*c == '\t') {
            do out[column] = ' ';
            while (++column % 8 != 0);
            continue;
          }
          out[column++] = static_cast<char>(filter[static_cast<uint8_t>(*c)]);
        }
        out[column++] = '\xE3';
        used += column;
      }
      const size_t textBlocks = (used + 127) / 128;
      std::fill(text.data() + used, text.data() + textBlocks * 128, ' ');
      std::fill(block.begin(), block.end(), ' ');
      std::memcpy(block.data() + 21, header + 34, 25);
      std::memcpy(block.data() + 46, header + 3, 25);
      std::memcpy(block.data() + 71, header + 65, 25);
      std::memcpy(block.data() + 8, header + 96, 8);
      std::memcpy(block.data() + 16, header + 107, 5);
      char count[8];
      std::snprintf(count, sizeof count, "%-6u", static_cast<unsigned>(textBlocks + 1));
      std::memcpy(block.data() + 116, count, 6);
      std::fwrite(block.data(), 1, 128, dat);
      std::fwrite(text.data(), 1, textBlocks * 128, dat);
      uint8_t record[5] = {static_cast<uint8_t>(blocks), static_cast<uint8_t>(blocks >> 8), 0, 0x82, 0};
      std::fwrite(record, 1, 5, ndx);
      blocks += static_cast<uint32_t>(textBlocks + 1);
    }
    std::fclose(ctl);
    std::fclose(ndx);
  }
  std::fclose(dat);
  return Seconds(start);
}

std::unique_ptr<Context> BuildContext(const std::string& dir, int conferences, int perConference) {
  setenv("DOS_DRIVE_C", dir.c_str(), 1);
  auto ctx = std::make_unique<Context>();
  InstallDoorHandlers(*ctx);
  Session& s = ctx->session;
  s.HostDir = s.Host.DataDir = s.Host.TextDir = s.Host.LogDir = "C:\\GT";
  s.LocalSession = true;
  s.Opt.LogEnabled = false;
  s.CallerToName = "JOHN DOE";
  s.CallerClass = 'B';
  s.WorkDir = "C:\\KAVEL1.WRK";
  std::filesystem::create_directories(dir + "/KAVEL1.WRK");
  ctx->terminal.Display = LocalDisplay::None;
  ctx->hostUser.UserNumber = 1;
  ctx->control.MaxPerConference = static_cast<uint16_t>(perConference);
  ctx->control.MaxPerPacket = 65535;
  ctx->control.MaxPacketK = 32767;
  ctx->control.ListNewFiles = false;
  ctx->control.NewBulletins = false;
  ctx->download.FreeDiskBytes = [] { return uint64_t{1} << 40; };
  for (int n = 1; n <= conferences; ++n) {
    Conference c;
    c.Number = static_cast<uint16_t>(n);
    c.Name = "Conf" + std::to_string(n);
    c.NetId = "LO";
    c.Directory = "C:\\GT\\CONF" + std::to_string(n);
    c.State = Joined;
    c.ScanMode = 3;
    ctx->conferences.Entries.push_back(c);
  }
  for (Conference& c : ctx->conferences.Entries) OpenConferenceBase(*ctx, c);
  return ctx;
}

double CpuNow() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return CpuSeconds(r.ru_utime) + CpuSeconds(r.ru_stime);
}

struct Timing {
  double Wall, Cpu;
};

// Builds and reference runs in turn, so that both see the same state of
// the machine; the figures are medians, the ratio that of each pair.
int Build(const std::string& dir, int conferences, int perConference, int runs) {
  // Warm the page cache the same way for both.
  CatSeconds(dir, conferences, "/dev/null");
  const std::string refDir = dir + "/REF.WRK";
  std::filesystem::create_directories(refDir);
  std::vector<Timing> door, reference;
  uint64_t messages = 0;
  int scanned = 0;
  long doorPeak = 0;
  // The first pair is not counted: afterwards each run, like a door's
  // build, replaces a previous output.
  for (int run = 0; run <= runs; ++run) {
    auto ctx = BuildContext(dir, conferences, perConference);
    double cpu = CpuNow();
    auto start = Clock::now();
    const PacketBuild build = BuildPacket(*ctx);
    Timing t{Seconds(start), CpuNow() - cpu};
    if (build.Result != BuildResult::Ready) {
      std::cerr << "no packet built\n";
      return 1;
    }
    if (run == 0) {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      doorPeak = usage.ru_maxrss;  // before the reference ran at all
      messages = build.Messages;
      for (const Conference& c : ctx->conferences.Entries)
        if (c.NewLastRead > 0) ++scanned;
    }
    ctx.reset();
    cpu = CpuNow();
    double wall = ReferenceSeconds(dir, scanned, refDir);
    Timing r{wall, CpuNow() - cpu};
    if (run == 0) continue;
    door.push_back(t);
    reference.push_back(r);
  }
  std::vector<double> doorWall, doorCpu, refWall, refCpu, wallRatio, cpuRatio;
  for (size_t i = 0; i < door.size(); ++i) {
    doorWall.push_back(door[i].Wall);
    doorCpu.push_back(door[i].Cpu);
    refWall.push_back(reference[i].Wall);
    refCpu.push_back(reference[i].Cpu);
    wallRatio.push_back(door[i].Wall / reference[i].Wall);
    cpuRatio.push_back(door[i].Cpu / std::max(reference[i].Cpu, 1e-6));
  }
  std::string copy = dir + "/cat.out";
  double cat = 1e9;
  for (int i = 0; i < 3; ++i) cat = std::min(cat, CatSeconds(dir, scanned, copy));
  uint64_t catBytes = std::filesystem::file_size(copy);
  std::filesystem::remove(copy);
  uint64_t datBytes = std::filesystem::file_size(dir + "/KAVEL1.WRK/MESSAGES.DAT");
  uint64_t refBytes = std::filesystem::file_size(refDir + "/REF.DAT");
  std::filesystem::remove_all(refDir);

  std::printf("conferences scanned   %d of %d, %d messages each\n", scanned, conferences, perConference);
  std::printf("messages in packet    %llu\n", static_cast<unsigned long long>(messages));
  std::printf("MESSAGES.DAT          %.1f MB (reference %.1f MB)\n", datBytes / 1048576.0,
              refBytes / 1048576.0);
  std::printf("medians of %d pairs   wall s    CPU s\n", runs);
  std::printf("packet build          %.4f    %.4f\n", Median(doorWall), Median(doorCpu));
  std::printf("reference             %.4f    %.4f\n", Median(refWall), Median(refCpu));
  std::printf("build / reference     %.2f      %.2f\n", Median(wallRatio), Median(cpuRatio));
  std::printf("cat of the texts      %.4f (%.1f MB), build / cat %.2f\n", cat, catBytes / 1048576.0,
              Median(doorWall) / cat);
  std::printf("peak memory           %ld KB\n", doorPeak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_packet_build make|build|door|reference DIR CONFERENCES MESSAGES\n";
    return 2;
  }
  std::string mode = argv[1], dir = argv[2];
  int conferences = argc > 3 ? std::atoi(argv[3]) : 40;
  int perConference = argc > 4 ? std::atoi(argv[4]) : 1000;
  if (conferences < 1 || perConference < 1 || perConference > 32767) {
    std::cerr << "CONFERENCES from 1, MESSAGES from 1 to 32767\n";
    return 2;
  }
  if (mode == "make") {
    MakeBoard(dir, conferences, perConference);
    return 0;
  }
  // One build or one reference run alone, for timing the whole process
  // from outside (e.g. /usr/bin/time -v): the door's work dir, or REF.WRK.
  if (mode == "door") {
    auto ctx = BuildContext(dir, conferences, perConference);
    return BuildPacket(*ctx).Result == BuildResult::Ready ? 0 : 1;
  }
  if (mode == "reference") {
    std::filesystem::create_directories(dir + "/REF.WRK");
    ReferenceSeconds(dir, conferences, dir + "/REF.WRK");
    return 0;
  }
  if (mode == "build") return Build(dir, conferences, perConference, argc > 5 ? std::max(1, std::atoi(argv[5])) : 7);
  std::cerr << "unknown mode " << mode << "\n";
  return 2;
}
