// Times the whole prepack download of a big board, the door program as the
// sysop starts it ("kavel . D: /PD:John Doe C:\QWK", packed by the pkzip
// stand-in and copied out by the command stand-in), against Info-ZIP's
// zip -9 alone packing the same packet files with the options the pkzip
// stand-in once ran it with. Runs alternate, door then zip, so that both
// see the same state of the machine; the figures are medians of whole
// processes, the ratio that of each pair.
//
//   bench_prepack_download make DIR [CONFERENCES MESSAGES]  writes the board (10 x 2300)
//   bench_prepack_download run DIR [RUNS]                   pairs of runs (7)
//   bench_prepack_download door|empty|zip DIR               one run alone
//   bench_prepack_download cost DIR [RUNS]                  pairs of runs (15)
//   bench_prepack_download fixed DIR [RUNS]                 pairs of runs (21)
//   bench_prepack_download minimal DIR                      its yardstick alone
//   bench_prepack_download bluewave DIR [RUNS]              pairs of runs (9)
//
// "cost" times what the door costs beyond its packet's bytes: the same
// download with the archive left empty (bench_empty_archiver in place of
// pkzip, so that no compressing is timed), against bench_packet_build's
// minimal program doing the build's per-message work, both as whole
// processes. Make the board with "make DIR 10 1000" for the 10,000
// messages in 10 conferences the ratio is judged on.
//
// "fixed" times what a download costs beyond the least work that makes
// its packet, which for a small packet is the door's fixed cost per run:
// the whole prepack download, packed by the pkzip stand-in, against one
// command that runs bench_packet_build's minimal program and then
// bench_minimal_zip (a ZIP writer on libdeflate at the stand-in's level
// 6) on its output, both as whole processes, in turn. Judge it on boards
// of 100 messages ("make DIR 1 100"), 1,000 ("make DIR 1 1000") and the
// big board.
//
// "bluewave" times a Blue Wave prepack download ("... C:\QWK BW") against
// the QWK one of the same board, in turn, both packed by the pkzip
// stand-in: the same messages into the other format's files.
//
// The programs are those beside this one (a Release build made with
// -DKAVEL_BENCH=ON). A download moves the caller's pointers: every door run
// first puts the board's control files back as "make" left them.
// KAVEL_ZIP_LEVEL passes through to the stand-in.
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "fixtures/lib/board.h"
#include "fixtures/lib/board_writer.h"

namespace {

using namespace kavel;
namespace fs = std::filesystem;
using bench::Clock;
using bench::Median;
using bench::OwnDirectory;
using bench::Seconds;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The board's files a download may change: all but the message texts.
bool Restorable(const fs::path& relative) {
  for (const fs::path& part : relative)
    if (part == "GTMSGS") return false;
  return true;
}

const char* const Kept = "pristine";  // the copies, inside DIR

void SaveControlFiles(const std::string& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir + "/GT")) {
    const fs::path relative = fs::relative(e.path(), dir);
    if (!e.is_regular_file() || !Restorable(relative)) continue;
    const fs::path copy = fs::path(dir) / Kept / relative;
    WriteBytes(copy, ReadBytes(e.path()));
    fs::last_write_time(copy, fs::last_write_time(e.path()));
  }
}

// Puts back the saved files a run changed (by size or time) and removes
// what it added beside them (logs, lists), so that every run downloads
// the same packet; cheap enough to be timed with the run.
void RestoreControlFiles(const std::string& dir) {
  const fs::path kept = fs::path(dir) / Kept;
  std::vector<fs::path> added;
  for (auto it = fs::recursive_directory_iterator(dir + "/GT"); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "GTMSGS") {
      it.disable_recursion_pending();  // the texts never change
      continue;
    }
    const fs::path relative = fs::relative(it->path(), dir);
    if (it->is_regular_file() && !fs::exists(kept / relative)) added.push_back(it->path());
  }
  for (const fs::path& p : added) fs::remove(p);
  for (const auto& e : fs::recursive_directory_iterator(kept)) {
    if (!e.is_regular_file()) continue;
    const fs::path original = fs::path(dir) / fs::relative(e.path(), kept);
    std::error_code ec;
    if (fs::file_size(original, ec) == e.file_size() && fs::last_write_time(original, ec) == e.last_write_time())
      continue;
    WriteBytes(original, ReadBytes(e.path()));
    fs::last_write_time(original, e.last_write_time());
  }
  // The packets of either format.
  for (const auto& e : fs::directory_iterator(dir + "/QWK")) fs::remove(e.path());
}

struct Run {
  double Wall = 0, Cpu = 0;
  int Code = -1;
};

// Both sides of every pair counted, and each pair's ratio.
struct Pairs {
  std::vector<double> AWall, ACpu, BWall, BCpu, WallRatio, CpuRatio;
  void Add(const Run& a, const Run& b) {
    AWall.push_back(a.Wall);
    ACpu.push_back(a.Cpu);
    BWall.push_back(b.Wall);
    BCpu.push_back(b.Cpu);
    WallRatio.push_back(a.Wall / b.Wall);
    CpuRatio.push_back(a.Cpu / std::max(b.Cpu, 1e-6));
  }
};

// Runs a program as a whole process, its output to /dev/null; the wall
// and CPU seconds of the child.
Run Time(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Run r;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.Wall = Seconds(start);
  r.Cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// The programs the door finds first on its path: the stand-ins ("bin"), or
// the same with the empty archiver as pkzip ("empty-bin").
std::vector<std::string> DoorEnvironment(const std::string& dir, const std::string& bin = "bin") {
  const std::string programs = dir + "/" + bin;
  std::vector<std::string> env = {"DOS_DRIVE_C=" + dir, "DOS_DRIVE_D=" + dir + "/work", "GTPATH=C:\\GT",
                                  "PATH=" + programs + ":/usr/bin:/bin", "COMSPEC=" + programs + "/command",
                                  "HOME=" + dir, "TERM=dumb"};
  if (const char* level = getenv("KAVEL_ZIP_LEVEL")) env.push_back(std::string("KAVEL_ZIP_LEVEL=") + level);
  return env;
}

// `format`, when given, is the run's last word ("BW").
Run Door(const std::string& dir, const std::string& bin = "bin", const std::string& format = "") {
  RestoreControlFiles(dir);
  std::vector<std::string> argv = {OwnDirectory() + "/kavel", ".", "D:", "/PD:John", "Doe", "C:\\QWK"};
  if (!format.empty()) argv.push_back(format);
  return Time(argv, DoorEnvironment(dir, bin));
}

// The same packet files, packed by zip -9 as the stand-in ran it.
Run Zip(const std::string& dir) {
  const std::string archive = dir + "/zip9/NONAME.QWK";
  fs::remove(archive);
  std::vector<std::string> argv = {"/usr/bin/zip", "-9", "-o", "-j", "-D", "-k", "-q", "-nw", archive};
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir + "/files")) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  argv.insert(argv.end(), files.begin(), files.end());
  return Time(argv, {"PATH=/usr/bin:/bin"});
}

// Mail-like text that compresses as English mail does: common words
// drawn with a skew toward the frequent ones among rarer made-up names,
// sentences wrapped at 72 columns, now and then a line quoted from the
// message before, a tear and an origin line. The same every time.
class MailText {
 public:
  MailText() {
    const char* const common =
        "the of and to a in is it you that he was for on are with as I his they be at one have this from or "
        "had by not word but what some we can out other were all there when up use your how said an each she "
        "which do their time if will way about many then them write would like so these her long make thing see "
        "him two has look more day could go come did number sound no most people my over know water than call "
        "first who may down side been now find any new work part take get place made live where after back "
        "little only round man year came show every good me give our under name very through just form "
        "sentence great think say help low line differ turn cause much mean before move right boy old too same "
        "tell does set three want air well also play small end put home read hand port large spell add even "
        "land here must big high such follow act why ask men change went light kind off need house picture try "
        "us again animal point mother world near build self earth father board modem reply message packet "
        "door sysop caller file baud upload download echo net node mail conference reader offline thanks";
    std::string w;
    for (const char* p = common;; ++p) {
      if (*p == ' ' || *p == '\0') {
        words_.push_back(w);
        w.clear();
        if (*p == '\0') break;
      } else {
        w += *p;
      }
    }
    // Rarer words and names: letters in English proportions.
    const char* const letters = "eeeeeeeeeeeettttttttaaaaaaaooooooiiiiiinnnnnnsssssshhhhhrrrrrddddlllluuucccmmmwwffggyyppbbvk";
    const size_t common_count = words_.size();
    for (size_t i = 0; i < 3000; ++i) {
      std::string r;
      const size_t length = 3 + Next() % 8;
      for (size_t k = 0; k < length; ++k) r += letters[Next() % std::strlen(letters)];
      if (i % 5 == 0) r[0] = static_cast<char>(r[0] - 'a' + 'A');
      words_.push_back(r);
    }
    commonCount_ = common_count;
  }

  std::vector<std::string> Message() {
    std::vector<std::string> lines;
    std::vector<std::string> quoted;
    for (const std::string& l : previous_)
      if (Next() % 5 == 0) quoted.push_back("> " + l);
    if (quoted.size() > 4) quoted.resize(4);
    lines.insert(lines.end(), quoted.begin(), quoted.end());
    if (!quoted.empty()) lines.push_back("");
    std::vector<std::string> own;
    const int sentences = 10 + static_cast<int>(Next() % 14);
    std::string line;
    for (int s = 0; s < sentences; ++s) {
      const int length = 4 + static_cast<int>(Next() % 14);
      for (int k = 0; k < length; ++k) {
        std::string word = Word();
        if (k == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
        if (k == length - 1) word += (Next() % 8 == 0) ? "?" : ".";
        else if (Next() % 12 == 0) word += ",";
        if (!line.empty() && line.size() + 1 + word.size() > 72) {
          own.push_back(line);
          line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
      }
      if (Next() % 4 == 0) {
        own.push_back(line);
        own.push_back("");
        line.clear();
      }
    }
    if (!line.empty()) own.push_back(line);
    lines.insert(lines.end(), own.begin(), own.end());
    previous_ = own;
    lines.push_back("");
    lines.push_back("--- KAVEL 1.9");
    lines.push_back(" * Origin: The " + words_[commonCount_ + Next() % 600] + " BBS (1:" +
                    std::to_string(Next() % 400) + "/" + std::to_string(Next() % 100) + ")");
    return lines;
  }

 private:
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Zipf-like: the word of rank r about as often as 1 / r.
  const std::string& Word() {
    const double u = static_cast<double>(Next() % 1000000 + 1) / 1e6;
    const size_t rank = static_cast<size_t>(std::pow(static_cast<double>(words_.size()), u)) - 1;
    return words_[std::min(rank, words_.size() - 1)];
  }
  uint64_t state_ = 0x2545F4914F6CDD1Dull;
  std::vector<std::string> words_;
  size_t commonCount_ = 0;
  std::vector<std::string> previous_;
};

int Make(const std::string& dir, int conferences, int perConference) {
  fixture::Board b(dir);
  b.AddUser("John Doe");
  b.Caller("John Doe");
  fixture::DoorUser caller;
  caller.Name = "JOHN DOE";
  caller.TimesUsed = 3;
  caller.AutoLogoff = 0;
  caller.MaxPacketK = 32767;
  caller.MaxPerConference = static_cast<uint16_t>(perConference);
  caller.MaxPerPacket = 65535;
  caller.ListNewFiles = caller.NewBulletins = 0;
  b.DoorUsers.push_back(caller);
  b.Door.MaxPerConference = static_cast<uint16_t>(perConference);
  b.Door.MaxPerPacket = 65535;
  MailText text;
  for (int n = 1; n <= conferences; ++n) {
    auto& c = b.AddConference(static_cast<uint16_t>(n), "Conf" + std::to_string(n));
    if (n == 1) c.IsSysopBase = true;
    for (int m = 0; m < perConference; ++m)
      c.AddMessage("Ann Lee", "All", "Message " + std::to_string(m)).Lines = text.Message();
    b.AddJoin(static_cast<uint16_t>(n), "John Doe", 0);
  }
  fixture::WriteBoard(b);
  fs::create_directories(dir + "/bin");
  fs::create_directories(dir + "/work");
  fs::create_directories(dir + "/QWK");
  fs::create_directories(dir + "/zip9");
  fs::create_directories(dir + "/empty-bin");
  for (const char* name : {"pkzip", "pkunzip", "gsz", "command"}) {
    fs::create_symlink(OwnDirectory() + "/" + name, dir + "/bin/" + name);
    const std::string program = std::string(name) == "pkzip" ? "bench_empty_archiver" : name;
    fs::create_symlink(OwnDirectory() + "/" + program, dir + "/empty-bin/" + name);
  }
  SaveControlFiles(dir);

  // The packet's files, for zip -9: those of one download, unpacked.
  const Run first = Door(dir);
  const std::string packet = dir + "/QWK/NONAME.QWK";
  if (first.Code != 0 || !fs::exists(packet)) {
    std::cerr << "the door made no packet (exit " << first.Code << ")\n";
    return 1;
  }
  fs::create_directories(dir + "/files");
  if (Time({"/usr/bin/unzip", "-qq", "-o", packet, "-d", dir + "/files"}, {}).Code != 0) {
    std::cerr << "unzip failed\n";
    return 1;
  }
  return 0;
}

int Compare(const std::string& dir, int runs) {
  Pairs pairs;
  // The first pair warms the page cache and is not counted.
  for (int i = 0; i <= runs; ++i) {
    const Run d = Door(dir);
    const Run z = Zip(dir);
    if (d.Code != 0 || z.Code != 0) {
      std::cerr << "door exit " << d.Code << ", zip exit " << z.Code << "\n";
      return 1;
    }
    if (i > 0) pairs.Add(d, z);
  }
  const uint64_t packet = fs::file_size(dir + "/QWK/NONAME.QWK");
  const uint64_t zip9 = fs::file_size(dir + "/zip9/NONAME.QWK");
  uint64_t files = 0;
  for (const auto& e : fs::directory_iterator(dir + "/files")) files += e.file_size();
  const char* level = getenv("KAVEL_ZIP_LEVEL");
  std::printf("packet files          %.1f MB\n", files / 1048576.0);
  std::printf("KAVEL_ZIP_LEVEL       %s\n", level ? level : "(unset: the stand-in's own)");
  std::printf("medians of %d pairs   wall s    CPU s\n", runs);
  std::printf("prepack download      %.4f    %.4f\n", Median(pairs.AWall), Median(pairs.ACpu));
  std::printf("zip -9 alone          %.4f    %.4f\n", Median(pairs.BWall), Median(pairs.BCpu));
  std::printf("download / zip -9     %.3f     %.3f\n", Median(pairs.WallRatio), Median(pairs.CpuRatio));
  std::printf("packet                %llu bytes\n", static_cast<unsigned long long>(packet));
  std::printf("zip -9 archive        %llu bytes (packet / zip -9 %.4f)\n", static_cast<unsigned long long>(zip9),
              static_cast<double>(packet) / static_cast<double>(zip9));
  return 0;
}

int ConferencesOf(const std::string& dir) {
  int conferences = 0;
  while (fs::exists(dir + "/GT/CONF" + std::to_string(conferences + 1) + "/MESSAGE.CTL")) ++conferences;
  return conferences;
}

// Reads every message text of the board, so that neither side of a pair
// pays for texts the kernel let go of since the last pair.
void WarmTexts(const std::string& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir + "/GT"))
    if (e.is_regular_file()) (void)ReadBytes(e.path());
}

// Pairs of the door's download (from `bin`) and another command, in turn,
// the one that goes first changing from pair to pair (what a run leaves to
// the kernel, such as freeing its deleted output, falls on the run after
// it); every pair reads the board's texts first, and the first pair warms
// the page cache and is not counted. False when a run failed.
bool Alternate(const std::string& dir, int runs, const std::string& bin, const std::function<Run()>& other,
               Pairs& pairs) {
  for (int i = 0; i <= runs; ++i) {
    WarmTexts(dir);
    Run d, o;
    if (i % 2 == 0) {
      d = Door(dir, bin);
      o = other();
    } else {
      o = other();
      d = Door(dir, bin);
    }
    if (d.Code != 0 || o.Code != 0) {
      std::cerr << "door exit " << d.Code << ", yardstick exit " << o.Code << "\n";
      return false;
    }
    if (i > 0) pairs.Add(d, o);
  }
  return true;
}

// The medians of "cost" and "fixed", with a note after each side's figures.
void PrintPairs(int conferences, int runs, const Pairs& pairs, const std::string& doorNote, const char* other,
                const std::string& otherNote) {
  std::printf("conferences           %d\n", conferences);
  std::printf("medians of %d pairs   wall s    CPU s\n", runs);
  std::printf("prepack download      %.4f    %.4f%s\n", Median(pairs.AWall), Median(pairs.ACpu),
              doorNote.empty() ? "" : ("   " + doorNote).c_str());
  std::printf("%-21s %.4f    %.4f%s\n", other, Median(pairs.BWall), Median(pairs.BCpu),
              otherNote.empty() ? "" : ("   " + otherNote).c_str());
  std::printf("download / minimal    %.3f     %.3f\n", Median(pairs.WallRatio), Median(pairs.CpuRatio));
}

// The door's download with an empty archive against the minimal program;
// the minimal program replaces its output as the door does.
int Cost(const std::string& dir, int runs) {
  const int conferences = ConferencesOf(dir);
  if (conferences == 0 || !fs::exists(dir + "/empty-bin/pkzip")) {
    std::cerr << "no board made by \"make\" in " << dir << "\n";
    return 1;
  }
  fs::create_directories(dir + "/REF.WRK");
  const std::vector<std::string> reference = {OwnDirectory() + "/bench_packet_build", "reference", dir,
                                              std::to_string(conferences), "1"};
  Pairs pairs;
  if (!Alternate(dir, runs, "empty-bin", [&] { return Time(reference, {}); }, pairs)) return 1;
  PrintPairs(conferences, runs, pairs, "(archive left empty)", "minimal program", "");
  return 0;
}

// The minimal program's build into REF.WRK and the minimal writer's
// archive of it, one after the other: the least a prepack download can be.
Run Minimal(const std::string& dir, int conferences) {
  fs::create_directories(dir + "/REF.WRK");
  const Run build = Time({OwnDirectory() + "/bench_packet_build", "reference", dir, std::to_string(conferences), "1"}, {});
  if (build.Code != 0) return build;
  Run zip = Time({OwnDirectory() + "/bench_minimal_zip", dir + "/REF.QWK", dir + "/REF.WRK"}, {});
  zip.Wall += build.Wall;
  zip.Cpu += build.Cpu;
  return zip;
}

int Fixed(const std::string& dir, int runs) {
  const int conferences = ConferencesOf(dir);
  if (conferences == 0 || !fs::exists(dir + "/bin/pkzip")) {
    std::cerr << "no board made by \"make\" in " << dir << "\n";
    return 1;
  }
  Pairs pairs;
  if (!Alternate(dir, runs, "bin", [&] { return Minimal(dir, conferences); }, pairs)) return 1;
  const uint64_t packet = fs::file_size(dir + "/QWK/NONAME.QWK");
  const uint64_t minimal = fs::file_size(dir + "/REF.QWK");
  PrintPairs(conferences, runs, pairs, "(" + std::to_string(packet) + " bytes)", "minimal + zip",
             "(" + std::to_string(minimal) + " bytes)");
  return 0;
}

uint64_t PacketSize(const std::string& dir) {
  uint64_t size = 0;
  for (const auto& e : fs::directory_iterator(dir + "/QWK")) size += e.file_size();
  return size;
}

// Blue Wave against QWK on the same board, the one first changing from
// pair to pair.
int BlueWave(const std::string& dir, int runs) {
  const int conferences = ConferencesOf(dir);
  if (conferences == 0) {
    std::cerr << "no board made by \"make\" in " << dir << "\n";
    return 1;
  }
  Pairs pairs;
  uint64_t blueWaveBytes = 0, qwkBytes = 0;
  for (int i = 0; i <= runs; ++i) {
    WarmTexts(dir);
    Run b, q;
    auto blueWave = [&] {
      b = Door(dir, "bin", "BW");
      blueWaveBytes = PacketSize(dir);
    };
    auto qwk = [&] {
      q = Door(dir);
      qwkBytes = PacketSize(dir);
    };
    if (i % 2 == 0) {
      blueWave();
      qwk();
    } else {
      qwk();
      blueWave();
    }
    if (b.Code != 0 || q.Code != 0) {
      std::cerr << "Blue Wave exit " << b.Code << ", QWK exit " << q.Code << "\n";
      return 1;
    }
    if (i > 0) pairs.Add(b, q);
  }
  std::printf("conferences           %d\n", conferences);
  std::printf("medians of %d pairs   wall s    CPU s\n", runs);
  std::printf("Blue Wave download    %.4f    %.4f   (%llu bytes)\n", Median(pairs.AWall), Median(pairs.ACpu),
              static_cast<unsigned long long>(blueWaveBytes));
  std::printf("QWK download          %.4f    %.4f   (%llu bytes)\n", Median(pairs.BWall), Median(pairs.BCpu),
              static_cast<unsigned long long>(qwkBytes));
  std::printf("Blue Wave / QWK       %.3f     %.3f\n", Median(pairs.WallRatio), Median(pairs.CpuRatio));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_prepack_download make DIR [CONFERENCES MESSAGES] | run DIR [RUNS] | cost DIR [RUNS] | fixed DIR [RUNS] | bluewave DIR [RUNS] | door|empty|zip|minimal DIR\n";
    return 2;
  }
  const std::string mode = argv[1], dir = fs::absolute(argv[2]).string();
  if (mode == "make") {
    const int conferences = argc > 3 ? std::atoi(argv[3]) : 10;
    const int perConference = argc > 4 ? std::atoi(argv[4]) : 2300;
    if (conferences < 1 || perConference < 1 || perConference > 32767) {
      std::cerr << "CONFERENCES from 1, MESSAGES from 1 to 32767\n";
      return 2;
    }
    return Make(dir, conferences, perConference);
  }
  if (mode == "run") return Compare(dir, argc > 3 ? std::max(1, std::atoi(argv[3])) : 7);
  if (mode == "cost") return Cost(dir, argc > 3 ? std::max(1, std::atoi(argv[3])) : 15);
  if (mode == "fixed") return Fixed(dir, argc > 3 ? std::max(1, std::atoi(argv[3])) : 21);
  if (mode == "bluewave") return BlueWave(dir, argc > 3 ? std::max(1, std::atoi(argv[3])) : 9);
  if (mode == "minimal") return Minimal(dir, ConferencesOf(dir)).Code;
  if (mode == "door") return Door(dir).Code;
  if (mode == "empty") return Door(dir, "empty-bin").Code;
  if (mode == "zip") return Zip(dir).Code;
  std::cerr << "unknown mode " << mode << "\n";
  return 2;
}
