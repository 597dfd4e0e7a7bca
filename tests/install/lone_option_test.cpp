// --help and --version of every program a sysop starts, and the door's
// other one-argument command lines, which stay usage errors.
#include <gtest/gtest.h>

#include "tests/install/install_fixture.h"

namespace kavel::test {
namespace {

ShellResult RunBuilt(const std::string& program, const std::string& args, const std::string& env = "") {
  return RunShell(CleanEnvironment() + " " + env + " " + std::string(KAVEL_BIN_DIR) + "/" + program + " " + args +
                  " 2>&1 </dev/null");
}

TEST(LoneOptions, EveryProgramAnswersHelpAndVersion) {
  struct Program {
    const char* name;
    const char* version;
  };
  for (const Program& p : {Program{"kavel", "KAVEL 1.9"}, Program{"kvuser", "KVUSER 1.3"},
                           Program{"kvconv", "KVCONV 1.3"}, Program{"dirfix", "DIRFIX V1.0"}}) {
    SCOPED_TRACE(p.name);
    // No GTPATH and no board: the answer comes before anything is read.
    ShellResult version = RunBuilt(p.name, "--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string(p.version) + "\n");

    ShellResult help = RunBuilt(p.name, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with(p.version)) << help.out;
    EXPECT_TRUE(Contains(help.out, "Usage:")) << help.out;
    EXPECT_TRUE(Contains(help.out, "Exit codes")) << help.out;
  }
}

// The door loads the curses library only for a local screen on a
// terminal: without one it runs where the library cannot be loaded.
TEST(LoneOptions, TheDoorNeedsNoCursesLibraryWithoutATerminal) {
  TempDir libs;
  WriteFile(libs / "libncursesw.so.6", "not a library");
  WriteFile(libs / "libtinfo.so.6", "not a library");
  ShellResult version = RunBuilt("kavel", "--version", "LD_LIBRARY_PATH=" + ShellQuoted(libs.path()));
  EXPECT_EQ(version.exitCode, 0) << version.out;
  EXPECT_EQ(version.out, "KAVEL 1.9\n");
}

TEST(LoneOptions, DoorHelpNamesItsEnvironment) {
  std::string help = RunBuilt("kavel", "--help").out;
  for (const char* variable : {"PATH", "GTPATH", "COMSPEC", "DOS_DRIVE_", "DOS_COM"})
    EXPECT_TRUE(Contains(help, variable)) << variable;
}

TEST(LoneOptions, OtherOneArgumentDoorLinesGiveTheUsageScreen) {
  TempDir board;
  for (const char* args : {"-h", "--HELP", "--versions", "-V", ".", "--help=all"}) {
    SCOPED_TRACE(args);
    ShellResult r = RunBuilt("kavel", args, "GTPATH=" + ShellQuoted(board.path()));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.out, "QWK Mail Door for GT Power 17/18 Host Mode")) << r.out;
  }
  // With a second argument --version is an options string like any other.
  ShellResult two = RunBuilt("kavel", "--version D:", "GTPATH=" + ShellQuoted(board.path()));
  EXPECT_EQ(two.exitCode, 3) << two.out;
}

// A mistyped option never starts a tool's work (kvconv's menu, kvuser's
// screen, dirfix's copy): the usage on standard error and exit code 64.
TEST(LoneOptions, ToolsRefuseEveryOtherArgument) {
  for (const char* tool : {"kvconv", "kvuser", "dirfix"}) {
    for (const char* args : {"--bogus", "-h", "--help extra", "KAVEL.CTL", "''"}) {
      SCOPED_TRACE(std::string(tool) + " " + args);
      const ShellResult r = RunShell(CleanEnvironment() + " " + KAVEL_BIN_DIR + "/" + tool + " " + args +
                                     " 2>&1 >/dev/null </dev/null");
      EXPECT_EQ(r.exitCode, 64) << r.out;
      EXPECT_TRUE(Contains(r.out, "Usage: " + std::string(tool) + "  (no arguments)\n")) << r.out;
    }
  }
}

TEST(LoneOptions, MkboardRefusesUnknownOptions) {
  TempDir dir;
  for (const char* args : {"--bogus", "-x", "--preset"}) {
    SCOPED_TRACE(args);
    ShellResult r = RunBuilt("mkboard", std::string(args) + " " + ShellQuoted(dir / "board"));
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_TRUE(Contains(r.out, "mkboard --help")) << r.out;
  }
}

}  // namespace
}  // namespace kavel::test
