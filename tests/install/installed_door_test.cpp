// A plain install: the programs in bin/, KAVEL's own files out of the
// sysop's PATH, and a door that finds them there by itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/install/install_fixture.h"

namespace kavel::test {
namespace {

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

TEST(InstalledDoor, LayoutKeepsTheStandInsOffThePath) {
  InstalledPrefix prefix;
  ASSERT_EQ(prefix.install().exitCode, 0) << prefix.install().out;

  for (const char* program : {"kavel", "kvuser", "kvconv", "dirfix"})
    EXPECT_TRUE(IsExecutable(prefix / ("bin/" + std::string(program)))) << program;
  for (const char* standin : {"pkzip", "pkunzip", "arj", "lha", "gsz", "dsz", "command"}) {
    EXPECT_TRUE(IsExecutable(prefix / ("lib/kavel/" + std::string(standin)))) << standin;
    EXPECT_FALSE(std::filesystem::exists(prefix / ("bin/" + std::string(standin)))) << standin;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(prefix / "lib/kavel/dsz"));
  for (const char* file : {"lib/kavel/KAVELHLP.BBS", "lib/kavel/KAVELHLP.CBS", "share/man/man8/kavel.8.gz",
                           "share/man/man8/kvuser.8.gz", "share/man/man8/kvconv.8.gz", "share/man/man8/dirfix.8.gz",
                           "share/man/man5/kavel.cnf.5.gz", "share/doc/kavel/sysop-guide.md",
                           "share/doc/kavel/README.md", "share/doc/kavel/copyright", "share/doc/kavel/changelog.gz"})
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix / file)) << file;
  // The pages as installed are the pages of the tree.
  EXPECT_EQ(RunShell("gzip -dc " + ShellQuoted(prefix / "share/man/man8/kavel.8.gz")).out,
            ReadFile(KAVEL_SOURCE_DIR "/docs/man/kavel.8"));
}

struct DemoBoard {
  TempDir dir;
  std::string environment;
  DemoBoard() {
    std::string board = dir / "board", work = dir / "work";
    std::filesystem::create_directories(work);
    EXPECT_EQ(RunShell(std::string(KAVEL_BIN_DIR) + "/mkboard --preset demo " + ShellQuoted(board)).exitCode, 0);
    environment = CleanEnvironment() + " DOS_DRIVE_C=" + ShellQuoted(board) +
                  " DOS_DRIVE_D=" + ShellQuoted(work) + " GTPATH='C:\\GT'";
  }
};

TEST(InstalledDoor, RunsTheDemoBoardWithNothingOfTheBuildOnPath) {
  InstalledPrefix prefix;
  ASSERT_EQ(prefix.install().exitCode, 0) << prefix.install().out;
  DemoBoard demo;
  const std::string door = demo.environment + " " + ShellQuoted(prefix / "bin/kavel");

  // The stand-ins from lib/kavel: a prepack download, packed by pkzip on
  // libdeflate.
  ShellResult run = RunShell(door + " . D: /PD:John Doe 'C:\\GT\\QWK' </dev/null 2>&1");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_FALSE(Contains(run.out, "Fatal Error")) << run.out;
  std::string packet = demo.dir / "board/GT/QWK/HARBOUR.QWK";
  ASSERT_TRUE(std::filesystem::is_regular_file(packet)) << run.out;
  ShellResult members = RunShell("unzip -Z1 " + ShellQuoted(packet));
  EXPECT_TRUE(Contains(members.out, "MESSAGES.DAT")) << members.out;
  EXPECT_TRUE(Contains(members.out, "CONTROL.DAT")) << members.out;

  // The help file from lib/kavel: a local logon driven from standard
  // input, H)elp at the main menu, G)oodbye at the next.
  std::string transcript = ShellQuoted(demo.dir / "logon.txt");
  std::string prompts = "$(cat " + transcript + " 2>/dev/null | grep -c 'G)oodbye: ')";
  std::string keys = "(until [ " + prompts + " -ge 1 ]; do sleep 0.2; done; printf 'H\\n'; until [ " + prompts +
                     " -ge 2 ]; do sleep 0.2; done; printf 'G\\n'; sleep 2)";
  ShellResult logon = RunShell(keys + " | timeout 60 " + door + " . D: /LL:John Doe >" + transcript + " 2>&1");
  std::string shown = ReadFile(demo.dir / "logon.txt");
  EXPECT_EQ(logon.exitCode, 0) << shown;
  EXPECT_TRUE(Contains(shown, "KAVEL main menu")) << shown;
  EXPECT_FALSE(Contains(shown, "Help file not found")) << shown;
}

}  // namespace
}  // namespace kavel::test
