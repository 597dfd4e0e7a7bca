// The built door run as a process, as the host or the sysop starts it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {
namespace {

using Result = ShellResult;

// Runs the door with exactly the given environment and arguments (both
// already quoted for the shell); standard error is left out of `out`.
Result RunDoor(const std::string& environment, const std::string& args) {
  std::string command =
      "env -i " + environment + " " + std::string(KAVEL_BIN_DIR) + "/kavel " + args + " 2>/dev/null";
  return RunShell(command);
}

TEST(DoorProgramTest, UsageErrorsAndTheirExitCodes) {
  TempDir board;
  std::string env = "PATH=/usr/bin:/bin GTPATH='" + board.path() + "'";

  Result oneArgument = RunDoor(env, ".");
  EXPECT_EQ(oneArgument.exitCode, 2);
  EXPECT_TRUE(oneArgument.out.starts_with(
      "\nKAVEL 1.9\n\nQWK Mail Door for GT Power 17/18 Host Mode\n\n  KAVEL options drive:\n"))
      << oneArgument.out;
  EXPECT_TRUE(oneArgument.out.ends_with("            or source directory for .REP files.\n"));

  Result noHost = RunDoor("PATH=/usr/bin:/bin", ". C: /LL:John Doe");
  EXPECT_EQ(noHost.exitCode, 1);
  EXPECT_EQ(noHost.out, "\nKAVEL 1.9\n\nGTPATH environment variable is not set\n");

  Result noConfig = RunDoor(env, ". C: /LL:John Doe");
  EXPECT_EQ(noConfig.exitCode, 3);
  std::string upper = board.path();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(noConfig.out, "\nKAVEL 1.9\n\nError reading file " + upper + "\\GT.CNF\n" + board / "GT.CNF" +
                             ": No such file or directory\n");

  WriteFile(board / "GT.CNF", "LN 1\r\n");
  Result started = RunDoor(env, ". C: /LL:John Doe");
  EXPECT_EQ(started.exitCode, 0) << started.out;
}

}  // namespace
}  // namespace kavel::test
