// The ZIP stand-in's archives, read back whole by the unzippers callers
// and sysops have, and its failures: nothing partial is ever left.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standins/common.h"
#include "standins/zip_writer.h"
#include "tests/support/saved_environment.h"
#include "tests/support/shell_command.h"
#include "tests/support/standin_run.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {
namespace {

struct File {
  std::string name;
  std::string data;
};

// Bytes no deflate makes smaller.
std::string Noise(size_t size, uint64_t seed) {
  std::string s(size, '\0');
  uint64_t x = seed;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 32);
  }
  return s;
}

std::string MostlyFF(size_t size) {
  std::string s(size, '\xFF');
  for (size_t i = 0; i < size; i += 97) s[i] = static_cast<char>(i % 251);
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool Have(const std::string& program) { return RunShell("command -v " + program + " >/dev/null 2>&1").exitCode == 0; }

// Python's zipfile on the archive: every member read (which checks its
// CRC) and compared with the file it came from, then its records: method,
// version needed, flags, extra field, DOS time against the file's stamp.
// One line per member, in archive order.
const char* const PythonCheck = R"(
import os, sys, time, zipfile
archive, source = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    if z.testzip() is not None: print("bad CRC"); sys.exit(1)
    for i in z.infolist():
        same = z.read(i) == open(os.path.join(source, i.filename), "rb").read()
        t = (int(os.stat(os.path.join(source, i.filename)).st_mtime) + 1) & ~1
        when = tuple(time.localtime(t)[:6]) == i.date_time
        print(i.filename, "same" if same else "differs", i.compress_type, i.extract_version, i.create_system,
              i.flag_bits & 8, len(i.extra), len(z.comment), "time" if when else "wrong time")
)";

std::string PythonLine(const std::string& name, int method) {
  return name + " same " + std::to_string(method) + " 20 0 0 0 0 time";
}

TEST(PkzipArchive, EveryReaderReadsEveryMemberWhole) {
  struct Set {
    const char* label;
    std::vector<File> files;
    std::vector<int> methods;  // each member's, in name order
  };
  std::vector<File> many;
  std::vector<int> manyMethods;
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    const size_t size = i == 0 ? 0 : 100 + static_cast<size_t>(i) * 7;
    many.push_back({name, std::string(size, static_cast<char>('a' + i % 26))});
    manyMethods.push_back(i == 0 ? 0 : 8);
  }
  const Set sets[] = {
      {"empty file", {{"EMPTY.DAT", ""}}, {0}},
      {"one byte", {{"ONE.DAT", "x"}}, {0}},
      {"incompressible", {{"NOISE.DAT", Noise(300000, 1)}}, {0}},
      {"mostly FF", {{"FF.DAT", MostlyFF(200000)}}, {8}},
      {"200 files", many, manyMethods},
      // The second member's header lies past 32 MB.
      {"past 32 MB", {{"BIG.DAT", Noise(33u << 20, 2)}, {"CONTROL.DAT", std::string(4000, 'c')}}, {0, 8}},
  };
  struct Reader {
    const char* name;
    std::string program;  // skipped when not installed
    bool extracts;        // into `out`, compared with the files
    std::function<std::string(const std::string& archive, const std::string& out)> command;
  };
  const std::string sevenZip = Have("7z") ? "7z" : Have("7za") ? "7za" : "7zz";
  const Reader readers[] = {
      {"Info-ZIP unzip -t", "unzip", false, [](const std::string& a, const std::string&) { return "unzip -t " + ShellQuoted(a); }},
      {"bsdtar", "bsdtar", true,
       [](const std::string& a, const std::string& out) {
         return "mkdir -p " + ShellQuoted(out) + " && bsdtar -xf " + ShellQuoted(a) + " -C " + ShellQuoted(out);
       }},
      {"7-Zip", sevenZip, false, [&](const std::string& a, const std::string&) { return sevenZip + " t " + ShellQuoted(a); }},
  };

  for (const Set& set : sets) {
    SCOPED_TRACE(set.label);
    TempDir t;
    const std::string work = t / "work";
    for (const File& f : set.files) WriteFile(work + "/" + f.name, f.data);
    ASSERT_EQ(RunIn(work, {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 0);
    const std::string archive = t / "NONAME.QWK";
    ASSERT_EQ(rename((work + "/NONAME.QWK").c_str(), archive.c_str()), 0);

    std::vector<std::string> expected;
    for (size_t i = 0; i < set.files.size(); ++i) expected.push_back(PythonLine(set.files[i].name, set.methods[i]));
    ShellResult python = RunShell("python3 -c " + ShellQuoted(PythonCheck) + " " + ShellQuoted(archive) + " " +
                                  ShellQuoted(work) + " 2>&1");
    EXPECT_EQ(python.exitCode, 0) << python.out;
    EXPECT_EQ(Lines(python.out), expected);

    for (const Reader& r : readers) {
      SCOPED_TRACE(r.name);
      if (!Have(r.program)) continue;  // 7-Zip is optional
      const std::string out = t / "out";
      ShellResult run = RunShell(r.command(archive, out) + " 2>&1");
      EXPECT_EQ(run.exitCode, 0) << run.out;
      if (!r.extracts) continue;
      for (const File& f : set.files) EXPECT_TRUE(ReadFile(out + "/" + f.name) == f.data) << f.name;
    }
  }
}

// The door's packet files and names from a Linux directory go in under
// upper-case DOS names, in the byte order of the names on disk.
TEST(PkzipArchive, MembersAreNamedAndOrderedAsThePacketHasThem) {
  TempDir t;
  const std::vector<std::string> onDisk = {"001.NDX", "010.NDX",      "BLT-1.0",    "CONTROL.DAT", "DOOR.ID",
                                           "MESSAGES.DAT", "NEWFILES.DAT", "NONAME.PTR", "PERSONAL.NDX",
                                           "TOREADER.EXT", ".profile",     "a.b.c",      "lower.txt",
                                           "longername.text"};
  for (const std::string& name : onDisk) WriteFile(t / name, "bytes of " + name);
  ASSERT_EQ(RunIn(t.path(), {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 0);
  ShellResult listing = RunShell("unzip -Z1 " + ShellQuoted(t / "NONAME.QWK"));
  EXPECT_EQ(Lines(listing.out),
            (std::vector<std::string>{"PROFILE", "001.NDX", "010.NDX", "BLT-1.0", "CONTROL.DAT", "DOOR.ID",
                                      "MESSAGES.DAT", "NEWFILES.DAT", "NONAME.PTR", "PERSONAL.NDX",
                                      "TOREADER.EXT", "A.B", "LONGERNA.TEX", "LOWER.TXT"}));
}

// An archive that is there already is added to: a file replaces its
// member in place, the others are kept, new ones follow.
TEST(PkzipArchive, AddsToAnExistingArchive) {
  TempDir t;
  const std::string work = t / "work";
  WriteFile(work + "/A.TXT", "first a");
  WriteFile(work + "/B.TXT", "first b");
  ASSERT_EQ(RunIn(work, {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 0);
  ASSERT_EQ(unlink((work + "/A.TXT").c_str()), 0);
  WriteFile(work + "/B.TXT", "second b");
  WriteFile(work + "/C.TXT", std::string(5000, 'c'));
  ASSERT_EQ(RunIn(work, {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 0);

  EXPECT_EQ(Lines(RunShell("unzip -Z1 " + ShellQuoted(work + "/NONAME.QWK")).out),
            (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(RunShell("unzip -tqq " + ShellQuoted(work + "/NONAME.QWK")).exitCode, 0);
  const std::string out = t / "out";
  ASSERT_EQ(RunIn(t.path(), {"/usr/bin/unzip", "-qq", work + "/NONAME.QWK", "-d", out}), 0);
  EXPECT_EQ(ReadFile(out + "/A.TXT"), "first a");
  EXPECT_EQ(ReadFile(out + "/B.TXT"), "second b");
  EXPECT_EQ(ReadFile(out + "/C.TXT"), std::string(5000, 'c'));

  // One that is no ZIP archive is left as it is.
  WriteFile(work + "/NONAME.QWK", "PK but damaged");
  EXPECT_EQ(RunIn(work, {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 3);
  EXPECT_EQ(ReadFile(work + "/NONAME.QWK"), "PK but damaged");
}

// Whatever stops the write, the archive is not there (or an earlier one is
// there unchanged) and the exit code is 14, which the door reports as
// "Compression program exited with errorlevel 14".
TEST(PkzipArchive, AWriteErrorLeavesNoPartialArchive) {
  const std::string data = Noise(400000, 3);
  // Files of the directory afterwards: only what was there before.
  auto files = [](const std::string& dir) { return standin::RegularFiles(dir); };
  struct Case {
    const char* label;
    bool earlierArchive;
    bool signalIgnored;  // the door starts it with the signal at its default
  } cases[] = {{"size limit", false, false}, {"size limit, earlier archive", true, false},
               {"size limit, signal ignored", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir t;
    WriteFile(t / "MESSAGES.DAT", data);
    const std::string earlier = "PK earlier archive";
    if (c.earlierArchive) {
      WriteFile(t / "OLD.TXT", "old");
      ASSERT_EQ(RunIn(t.path(), {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 0);
      ASSERT_EQ(unlink((t / "OLD.TXT").c_str()), 0);
    }
    const std::string before = c.earlierArchive ? ReadFile(t / "NONAME.QWK") : "";
    const std::string pkzip = BinProgram("pkzip");
    pid_t pid = fork();
    if (pid == 0) {
      if (c.signalIgnored) signal(SIGXFSZ, SIG_IGN);
      rlimit limit{200000, 200000};
      setrlimit(RLIMIT_FSIZE, &limit);
      if (chdir(t.path().c_str()) != 0) _exit(126);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      execl(pkzip.c_str(), "pkzip", "-ex", "-o", "NONAME.QWK", static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_EQ(WaitChild(pid), 14);
    if (c.earlierArchive) {
      EXPECT_EQ(files(t.path()), (std::vector<std::string>{"MESSAGES.DAT", "NONAME.QWK"}));
      EXPECT_EQ(ReadFile(t / "NONAME.QWK"), before);
    } else {
      EXPECT_EQ(files(t.path()), std::vector<std::string>{"MESSAGES.DAT"});
    }
  }

  // A full disk: a small tmpfs in a mount namespace of its own, where
  // the system lets one be made.
  TempDir t;
  WriteFile(t / "MESSAGES.DAT", data);
  const std::string disk = t / "disk";
  const std::string script = "mkdir -p " + ShellQuoted(disk) + " && mount -t tmpfs -o size=600k tmpfs " +
                             ShellQuoted(disk) + " 2>/dev/null || { echo no-mount; exit 0; }; cp " +
                             ShellQuoted(t / "MESSAGES.DAT") + " " + ShellQuoted(disk) + " && cd " +
                             ShellQuoted(disk) + " && " + ShellQuoted(BinProgram("pkzip")) +
                             " -ex -o NONAME.QWK 2>/dev/null; echo \"exit $?\"; ls -A";
  ShellResult full = RunShell("unshare -rm sh -c " + ShellQuoted(script) + " 2>/dev/null || echo no-mount");
  if (full.out.find("no-mount") != std::string::npos) {
    GTEST_SKIP() << "no tmpfs can be mounted here; the size limits above stand for a full disk";
  }
  EXPECT_EQ(Lines(full.out), (std::vector<std::string>{"exit 14", "MESSAGES.DAT"}));
}

TEST(PkzipArchive, AFileOf4GbIsRefusedWithoutZip64) {
  TempDir t;
  WriteFile(t / "A.TXT", "a");
  const int fd = open((t / "HUGE.DAT").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const bool sparse = ftruncate(fd, off_t{1} << 32) == 0;  // no blocks written
  close(fd);
  if (!sparse) GTEST_SKIP() << "no 4 GB sparse file here";
  ShellResult run = RunShell("cd " + ShellQuoted(t.path()) + " && " + ShellQuoted(BinProgram("pkzip")) +
                             " -ex -o NONAME.QWK 2>&1");
  EXPECT_EQ(run.exitCode, 6) << run.out;
  EXPECT_NE(run.out.find("pkzip: HUGE.DAT is 4 GB or more"), std::string::npos) << run.out;
  EXPECT_FALSE(Exists(t / "NONAME.QWK"));
}

TEST(PkzipArchive, LevelIsAWholeNumberFrom1To12) {
  SavedEnvironment env;
  struct Case {
    std::optional<std::string> value;
    int level;
  } cases[] = {{std::nullopt, standin::ZipDefaultLevel},
               {"", standin::ZipDefaultLevel},
               {"1", 1},
               {"12", 12},
               {"0", standin::ZipDefaultLevel},
               {"13", standin::ZipDefaultLevel},
               {"-3", standin::ZipDefaultLevel},
               {"9x", standin::ZipDefaultLevel}};
  for (const Case& c : cases) {
    env.Set("KAVEL_ZIP_LEVEL", c.value);
    EXPECT_EQ(standin::ZipLevel(), c.level) << c.value.value_or("(unset)");
  }
  // The level reaches the stand-in: a text packs smaller at 12 than at 1.
  TempDir t;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + " of the text\r\n";
  WriteFile(t / "MESSAGES.DAT", text);
  uint64_t sizes[2] = {};
  for (int i = 0; i < 2; ++i) {
    env.Set("KAVEL_ZIP_LEVEL", i == 0 ? "1" : "12");
    unlink((t / "NONAME.QWK").c_str());
    ASSERT_EQ(RunIn(t.path(), {BinProgram("pkzip"), "-ex", "-o", "NONAME.QWK"}), 0);
    struct stat st;
    ASSERT_EQ(stat((t / "NONAME.QWK").c_str(), &st), 0);
    sizes[i] = static_cast<uint64_t>(st.st_size);
  }
  EXPECT_LT(sizes[1], sizes[0]);
}

}  // namespace
}  // namespace kavel::test
