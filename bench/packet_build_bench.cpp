// Times a packet build of a large board against copying the same message
// text files with cat, and against a minimal program doing the build's
// per-byte work (ReferenceSeconds).
//
//   bench_packet_build make DIR [CONFERENCES]   writes the board below DIR
//   bench_packet_build build DIR [CONFERENCES]  builds the packet and times it
//
// The board: CONFERENCES (default 40) conferences of 1,000 messages of
// about 1.2 KB; the caller's limits are raised so that one packet takes
// as much as they allow (MESSAGES.DAT stops near 32 MB). "build" runs in a
// process of its own, so its peak memory is the door's alone; compare the
// figure for 10 and 40 conferences to see that it does not grow
// (packet_build_bench.sh runs both).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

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
using Clock = std::chrono::steady_clock;

constexpr int MessagesPerConference = 1000;

void MakeBoard(const std::string& dir, int conferences) {
  fixture::Board b(dir);
  b.AddUser("John Doe");
  b.Caller("John Doe");
  // 15 lines of 78 characters: about 1.2 KB a message.
  std::vector<std::string> lines;
  for (int i = 0; i < 15; ++i)
    lines.push_back("Line " + std::to_string(i) + " " + std::string(70, static_cast<char>('a' + i)));
  for (int n = 1; n <= conferences; ++n) {
    auto& c = b.AddConference(static_cast<uint16_t>(n), "Conf" + std::to_string(n));
    for (int m = 0; m < MessagesPerConference; ++m)
      c.AddMessage("Ann Lee", "All", "Message " + std::to_string(m)).Lines = lines;
  }
  fixture::WriteBoard(b);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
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
  std::string text;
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
      text.clear();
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
        size_t at = text.size();
        text.resize(at + 8 * static_cast<size_t>(stop - begin) + 1);
        char* out = text.data() + at;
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
        text.resize(at + column);
      }
      const size_t textBlocks = (text.size() + 127) / 128;
      text.resize(textBlocks * 128, ' ');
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
      std::fwrite(text.data(), 1, text.size(), dat);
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

int Build(const std::string& dir, int conferences) {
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
  ctx->control.MaxPerConference = MessagesPerConference;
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

  // Warm the page cache the same way for both.
  CatSeconds(dir, conferences, "/dev/null");
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  auto start = Clock::now();
  BuildResult result = BuildPacket(*ctx);
  double build = Seconds(start);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  if (result != BuildResult::Ready) {
    std::cerr << "no packet built\n";
    return 1;
  }
  int scanned = 0;
  uint64_t messages = ctx->download.PacketMessages;
  for (const Conference& c : ctx->conferences.Entries)
    if (c.NewLastRead > 0) ++scanned;
  std::string copy = dir + "/cat.out";
  double cat = 1e9;
  for (int i = 0; i < 3; ++i) cat = std::min(cat, CatSeconds(dir, scanned, copy));
  uint64_t catBytes = std::filesystem::file_size(copy);
  std::filesystem::remove(copy);
  uint64_t datBytes = std::filesystem::file_size(dir + "/KAVEL1.WRK/MESSAGES.DAT");
  const std::string refDir = dir + "/REF.WRK";
  std::filesystem::create_directories(refDir);
  // Like the door's build, each run but the first replaces a previous
  // output; the first is not counted.
  ReferenceSeconds(dir, scanned, refDir);
  double reference = 1e9;
  for (int i = 0; i < 3; ++i) reference = std::min(reference, ReferenceSeconds(dir, scanned, refDir));
  uint64_t refBytes = std::filesystem::file_size(refDir + "/REF.DAT");
  std::filesystem::remove_all(refDir);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("conferences scanned   %d of %d\n", scanned, conferences);
  std::printf("messages in packet    %llu\n", static_cast<unsigned long long>(messages));
  std::printf("MESSAGES.DAT          %.1f MB\n", datBytes / 1048576.0);
  std::printf("packet build          %.3f s, %.0f messages/s\n", build, messages / build);
  // The door's own work is the user time; the system time is mostly the
  // page cache, which cat pays as well.
  std::printf("build CPU             user %.3f s, system %.3f s\n",
              CpuSeconds(after.ru_utime) - CpuSeconds(before.ru_utime),
              CpuSeconds(after.ru_stime) - CpuSeconds(before.ru_stime));
  std::printf("cat of the texts      %.3f s (%.1f MB)\n", cat, catBytes / 1048576.0);
  std::printf("build / cat           %.2f\n", build / cat);
  std::printf("reference             %.3f s (%.1f MB)\n", reference, refBytes / 1048576.0);
  std::printf("build / reference     %.2f\n", build / reference);
  std::printf("peak memory           %ld KB\n", usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_packet_build make|build DIR [CONFERENCES]\n";
    return 2;
  }
  std::string mode = argv[1], dir = argv[2];
  int conferences = argc > 3 ? std::atoi(argv[3]) : 40;
  if (mode == "make") {
    MakeBoard(dir, conferences);
    return 0;
  }
  if (mode == "build") return Build(dir, conferences);
  std::cerr << "unknown mode " << mode << "\n";
  return 2;
}
