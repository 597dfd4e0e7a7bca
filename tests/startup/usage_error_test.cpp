#include <gtest/gtest.h>

#include "tests/startup/startup_fixture.h"

namespace kavel::test {
namespace {

const char* const UsageScreen =
    "\n"
    "KAVEL 1.9\n"
    "\n"
    "QWK Mail Door for GT Power 17/18 Host Mode\n"
    "\n"
    "  KAVEL options drive:\n"
    "  KAVEL options drive: /LL:username\n"
    "  KAVEL options drive: /PD:username path\n"
    "  KAVEL options drive: /PU:username path\n"
    "\n"
    "  options   Command line options. At least one of the following:\n"
    "              .2ABCDEFGHILMNOPQRSUVWXYZ\n"
    "  drive:    Work drive for temporary files.\n"
    "  /LL       Local logon to door.\n"
    "  /PD       Prepack download mode.\n"
    "  /PU       Prepack upload mode.\n"
    "  username  User's Logon name - First Last\n"
    "                             or First ;\n"
    "  path      Destination directory for .QWK files\n"
    "            or source directory for .REP files.\n";

using UsageErrorTest = StartupTest;

TEST_F(UsageErrorTest, WrongCommandLinesShowTheUsageScreenAndExit2) {
  WriteHostConfig("");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"."},
      {".", "C:", "/LL:JOHN", "DOE", "X", "Y"},       // six arguments
      {".", "C:", "/XX:JOHN", "DOE"},                 // neither /P nor /LL
      {".", "C:", "/LLJOHN", "DOE"},                  // no colon
      {".", "C:", "/L:JOHN", "DOE"},                  // /L is not /LL
      {".", "C:", "/P"},                              // too short for the colon
      {".", "C:", "/PD:JOHN", "DOE"},                 // download without a path
      {".", "C:", "/pu:john", "doe"},                 // upload without a path
      {"", "C:"},                                     // options of no character
      {"", "C:", "/LL:JOHN", "DOE"},
      {".", "C:", "/PX:JOHN", "DOE", "C:\\X", "BW"},   // a format for no packet
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    NewContext();
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(output, UsageScreen);
  }
}

// A word after a prepack run's directory that names no packet format.
TEST_F(UsageErrorTest, AnUnknownPacketFormatIsNamedUnderTheUsageScreen) {
  WriteHostConfig("");
  for (const char* word : {"ZIP", "QWKE", ""}) {
    SCOPED_TRACE(word);
    NewContext();
    EXPECT_EQ(Run({".", "C:", "/PD:JOHN", "DOE", "C:\\OUT", word}), 2);
    EXPECT_EQ(output, std::string(UsageScreen) + "\nUnknown packet format [" + word +
                          "]: the word after the path is QWK or BW\n");
  }
}

TEST_F(UsageErrorTest, MissingEnvironmentVariableIsNamedAndExits1) {
  SetEnv("GTPATH", std::nullopt);
  EXPECT_EQ(Run({"."}), 1);  // checked before the argument count
  EXPECT_EQ(output, "\nKAVEL 1.9\n\nGTPATH environment variable is not set\n");

  SetEnv("GTPATH", "");
  EXPECT_EQ(Run({".", "C:", "/LL:JOHN", "DOE"}), 1);
  EXPECT_EQ(output, "\nKAVEL 1.9\n\nGTPATH environment variable is not set\n");

  SetEnv("PATH", std::nullopt);
  EXPECT_EQ(Run({".", "C:", "/LL:JOHN", "DOE"}), 1);
  EXPECT_EQ(output, "\nKAVEL 1.9\n\nPATH environment variable is not set\n");
}

TEST_F(UsageErrorTest, MissingHostConfigIsNamedWithItsPathAndExits3) {
  EXPECT_EQ(Run({".", "C:", "/LL:JOHN", "DOE"}), 3);
  // The sysop's own run: the Linux path and the reason under the words.
  EXPECT_EQ(output, "\nKAVEL 1.9\n\nError reading file " + HostDir() + "\\GT.CNF\n" + board / "GT.CNF" +
                        ": No such file or directory\n");
  EXPECT_FALSE(ctx().session.HostStarted);
}

// A host directory on a drive that nothing maps: the words the host's
// sysops know, then which variable to set.
TEST_F(UsageErrorTest, AnUnreadableFileOnAnUnmappedDriveNamesTheVariableToSet) {
  SetEnv("GTPATH", "Q:\\GT");
  SetEnv("DOS_DRIVE_Q", std::nullopt);
  EXPECT_EQ(Run({".", "C:", "/LL:JOHN", "DOE"}), 3);
  EXPECT_EQ(output, "\nKAVEL 1.9\n\nError reading file Q:\\GT\\GT.CNF\nDrive Q: is not mapped: set DOS_DRIVE_Q to "
                    "the Linux directory (an absolute path) that stands for it\n");
}

}  // namespace
}  // namespace kavel::test
