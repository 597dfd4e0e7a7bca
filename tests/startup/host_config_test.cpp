/*
 * Writes a GT.CNF, starts the door and checks the directories, numbers, flags and colours that its
 * two-letter keys produce. The file has to be written before Run, which reads it; results are then
 * found in ctx().session or, for a refused value, in exit code 3 and the output. Where the drop
 * file plays no part, a local logon on the command line supplies the caller. SetColourValue, which
 * rewrites one colour in an escape sequence, is also tested directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "door/records/text_helpers.h"
#include "door/startup/host_config_file.h"
#include "tests/startup/startup_fixture.h"

namespace kavel::test {
namespace {

using HostConfigTest = StartupTest;

// The caller's second name is an argument of its own. With the name given here, start-up needs no
// drop file.
const std::vector<std::string> Local = {".", "C:", "/LL:John", "Doe"};

TEST_F(HostConfigTest, KeysFillTheHostSettings) {
  // Keys may be in lower case. An unknown key, a line too short to hold one and a blank line are
  // passed over without ending the run.
  WriteHostConfig(
      "cm 2\r\n"
      "LR c:\\gt\\data\r\n"
      "LR C:\\GT\\SHARED\r\n"  // the last line of a key wins
      "TP C:\\GT\\DOWN\r\n"
      "TP C:\\OTHER\r\n"       // but TP and UP keep the first
      "UP C:\\GT\\UP\r\n"
      "UP C:\\OTHER\r\n"
      "DD C:\\GT\\BULL\r\n"
      "SM C:\\GT\\SYSOP\r\n"
      "BB C:\\GT\\TEXT\r\n"
      "MP C:\\GT\\MAIL\r\n"
      "LO C:\\GT\\LOGS\r\n"
      "LN 3\r\n"
      "NK true\r\n"
      "XX ignored\r\n"
      "L\r\n"
      "\r\n");
  ASSERT_EQ(Run(Local), std::nullopt) << output;
  const Session& s = ctx().session;
  const HostConfig& h = s.Host;
  EXPECT_EQ(h.ComPort, 2);
  EXPECT_EQ(h.DataDir, "C:\\GT\\SHARED");
  EXPECT_TRUE(h.MultiNode);
  EXPECT_EQ(s.DownloadDir, "C:\\GT\\DOWN");
  EXPECT_EQ(s.UploadDir, "C:\\GT\\UP");
  EXPECT_EQ(h.BulletinDir, "C:\\GT\\BULL");
  EXPECT_EQ(h.SysopBase, "C:\\GT\\SYSOP");
  EXPECT_EQ(h.TextDir, "C:\\GT\\TEXT");
  EXPECT_EQ(h.MailBase, "C:\\GT\\MAIL");
  EXPECT_EQ(h.LogDir, "C:\\GT\\LOGS");
  EXPECT_EQ(h.NodeNumber, 3);
  EXPECT_TRUE(h.MarkNewPublic);
}

TEST_F(HostConfigTest, DirectoriesDefaultToTheHostDirectory) {
  // YES does not switch the flag on, whereas "true" does in the test above. The bare LF shows that
  // lines need not end in CR LF.
  WriteHostConfig("NK YES\n");
  ASSERT_EQ(Run(Local), std::nullopt) << output;
  const HostConfig& h = ctx().session.Host;
  EXPECT_EQ(h.DataDir, HostDir());
  EXPECT_FALSE(h.MultiNode);
  EXPECT_EQ(h.TextDir, HostDir());
  EXPECT_EQ(h.LogDir, HostDir());
  EXPECT_EQ(h.ComPort, 1);
  EXPECT_EQ(h.NodeNumber, 0);
  EXPECT_FALSE(h.MarkNewPublic);
  // Unlike the directories above, the download directory has no default and stays empty.
  EXPECT_EQ(ctx().session.DownloadDir, "");
}

TEST_F(HostConfigTest, HostFileDatabaseNeedsAFileNotADirectory) {
  WriteHostConfig("");
  ASSERT_EQ(Run(Local), std::nullopt) << output;
  EXPECT_FALSE(ctx().session.HostFileDatabase);

  std::filesystem::create_directory(board / "data");
  // A directory with the right name must not count as the database, so a test for mere existence
  // would fail here.
  std::filesystem::create_directory(board / "data/FILES_0.CTL");
  WriteHostConfig("LR " + board.path() + "/data\n");
  NewContext();
  ASSERT_EQ(Run(Local), std::nullopt) << output;
  EXPECT_FALSE(ctx().session.HostFileDatabase);

  // An empty regular file is enough. It lies in the host directory because, without an LR line,
  // that is the data directory.
  WriteFile(board / "FILES_0.CTL", "");
  WriteHostConfig("");
  NewContext();
  ASSERT_EQ(Run(Local), std::nullopt) << output;
  EXPECT_TRUE(ctx().session.HostFileDatabase);
}

TEST_F(HostConfigTest, ColourValueRewritesOnePosition) {
  struct Case {
    const char* value;
    bool foreground;
    const char* slot;
  };
  // PC colours hold blue in bit 1 and red in bit 4, ANSI the other way round, so the two bits swap
  // while green stays. 14 is 8 + 6: the 8 becomes the leading 1 for bright, and 6 (red and green)
  // becomes ANSI 3, giving 1;33. Numbers outside 0 to 15 leave the slot alone, but a word reads as
  // 0 and gives black.
  const Case cases[] = {
      {"14", true, "\x1b[1;33;40m"},   // yellow: bright brown
      {"12", false, "\x1b[0;37;41m"},  // a bright background only loses 8
      {"1", true, "\x1b[0;34;40m"},    // PC blue is ANSI 4
      {"4", false, "\x1b[0;37;41m"},   // PC red is ANSI 1
      {"3", true, "\x1b[0;36;40m"},
      {"6", true, "\x1b[0;33;40m"},
      {"15", true, "\x1b[1;37;40m"},
      {"0", false, "\x1b[0;37;40m"},
      {"green", true, "\x1b[0;30;40m"},  // not a number: 0
      {"16", true, "\x1b[0;37;40m"},     // no such PC colour: unchanged
      {"-1", false, "\x1b[0;37;40m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + (c.foreground ? " fg" : " bg"));
    std::string slot = "\x1b[0;37;40m";
    SetColourValue(slot, c.value, c.foreground);
    EXPECT_EQ(slot, c.slot);
  }
  // A session without ANSI has empty slots. Filling one from GT.CNF would send escape sequences to
  // a caller who cannot show them.
  std::string empty;
  SetColourValue(empty, "14", true);
  EXPECT_EQ(empty, "");
}

TEST_F(HostConfigTest, ColourKeysSetTheirSlots) {
  // Each row is a foreground and background pair for one slot. DU 11 is 8 + 3, bright cyan, or
  // 1;36, and DV 7 is a white background, 47, so the value slot becomes 1;36;47.
  WriteHostConfig(
      "HF 14\nHB 12\n"
      "FG 2\nBG 1\n"
      "WF 9\nWB 0\n"
      "DU 11\nDV 7\n"
      "OF 5\nOB 3\n");
  ASSERT_EQ(Run(Local), std::nullopt) << output;
  const ColourTable& c = ctx().session.Colours;
  EXPECT_EQ(c.ColourKey, "\x1b[1;33;41m");
  EXPECT_EQ(c.ColourPlain, "\x1b[0;32;44m");
  EXPECT_EQ(c.ColourText, "\x1b[1;34;40m");
  EXPECT_EQ(c.ColourValue, "\x1b[1;36;47m");
  EXPECT_EQ(c.ColourPrompt, "\x1b[0;35;46m");
  // The hint has the key and prompt colours built into its text, so it must be put together after
  // GT.CNF has set them.
  EXPECT_EQ(ctx().session.Prompts.HangupHint, "\x1b[1;33;41mH\x1b[0;35;46m)angup ");
}

// Option Y puts the door's own colours in place of the host's; without
// ANSI (Y2) there are no colours to replace, and every slot stays empty.
TEST_F(HostConfigTest, OptionYReplacesTheHostColours) {
  struct Case {
    const char* option;
    const char *text, *value, *prompt, *key, *plain, *red;
    const char* hangupHint;
  } cases[] = {
      {"Y", "\x1b[0;32m", "\x1b[1;36m", "\x1b[1;33m", "\x1b[1;37m", "\x1b[0m", "\x1b[31m",
       "\x1b[1;37mH\x1b[1;33m)angup "},
      {"Y2", "", "", "", "", "", "", "H)angup "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.option);
    NewContext();
    // These lines would make the key colour 1;33;41. The expected 1;37 shows that option Y is
    // applied after the host's colours.
    WriteHostConfig("HF 14\nHB 12\n");
    ASSERT_EQ(Run({k.option, "C:", "/LL:John", "Doe"}), std::nullopt) << output;
    const ColourTable& c = ctx().session.Colours;
    EXPECT_EQ(c.ColourText, k.text);
    EXPECT_EQ(c.ColourValue, k.value);
    EXPECT_EQ(c.ColourPrompt, k.prompt);
    EXPECT_EQ(c.ColourKey, k.key);
    EXPECT_EQ(c.ColourPlain, k.plain);
    EXPECT_EQ(c.ColourRed, k.red);
    EXPECT_EQ(ctx().session.Prompts.HangupHint, k.hangupHint);
  }
}

// A node number the door cannot have would be another node's (LN 300 was
// node 44, LN X node 0): the run ends as for a GT.CNF it cannot read, with
// the line that says why.
TEST_F(HostConfigTest, ANodeNumberOutsideZeroTo255EndsTheRun) {
  struct Case {
    // Spaces around the number are dropped, but one inside it is refused, as is a number too large
    // for an int, which must not wrap into the range.
    const char* value;
    std::optional<int> node;  // nullopt: refused
  } cases[] = {
      {"255", 255}, {" 7 ", 7}, {"0", 0}, {"300", std::nullopt}, {"x", std::nullopt},
      {"-1", std::nullopt}, {"", std::nullopt}, {"99999999999", std::nullopt}, {"3 4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LN ") + c.value);
    NewContext();
    // LN is put on the second line so that the ":2:" in the message proves that lines are counted.
    WriteHostConfig(std::string("CM 1\r\nLN ") + c.value + "\r\n");
    if (c.node) {
      ASSERT_EQ(Run(Local), std::nullopt) << output;
      EXPECT_EQ(ctx().session.Host.NodeNumber, *c.node);
      continue;
    }
    EXPECT_EQ(Run(Local), 3);
    // The message quotes the value in capitals, so x is reported as X.
    EXPECT_EQ(output, "\nKAVEL 1.9\n\nError reading file " + HostDir() + "\\GT.CNF\n" + board / "GT.CNF" +
                          ":2: LN value \"" + UpperText(c.value) + "\" is not a node number from 0 to 255\n");
  }
  // Started by the host, whose screen may be the caller's line: the reason
  // in the door's words, without the Linux path.
  NewContext();
  // The drop file is complete, which leaves GT.CNF as the only reason for the exit.
  WriteDropFile("1 JOHN DOE SY LOCAL ANSI 1 60 100 10:00\r\n");
  WriteHostConfig("LN 300\r\n");
  EXPECT_EQ(Run({".", "C:"}), 3);
  EXPECT_EQ(output, "\nKAVEL 1.9\n\nError reading file " + HostDir() +
                        "\\GT.CNF\nLine 1: LN value \"300\" is not a node number from 0 to 255\n");
}

TEST_F(HostConfigTest, HostDirectoryInDosForm) {
  // DOS_DRIVE_C makes C: stand for the board directory, so c:\gt leads to the files in GT below
  // it. Both variables must be set before Run.
  SetEnv("DOS_DRIVE_C", board.path());
  SetEnv("GTPATH", "c:\\gt");
  WriteFile(board / "GT/GT.CNF", "LN 7\n");
  WriteFile(board / "GT/GTUSER.BBS", "1 JOHN DOE SY LOCAL ANSI 1 60 100 10:00\n");
  ASSERT_EQ(Run({".", "C:"}), std::nullopt) << output;
  EXPECT_EQ(ctx().session.HostDir, "C:\\GT");
  EXPECT_EQ(ctx().session.Host.NodeNumber, 7);
  EXPECT_EQ(ctx().session.Host.DataDir, "C:\\GT");
  EXPECT_EQ(ctx().session.CallerName, "JOHN DOE");

  NewContext();
  // Neither file exists in this directory, and the drop file is the one the message names.
  SetEnv("GTPATH", "C:\\NOWHERE");
  EXPECT_EQ(Run({".", "C:"}), 3);
  EXPECT_EQ(output, "\nKAVEL 1.9\n\nError reading file C:\\NOWHERE\\GTUSER.BBS\n");
}

}  // namespace
}  // namespace kavel::test
