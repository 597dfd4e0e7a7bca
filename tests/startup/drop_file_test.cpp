/*
 * Starts the door as a host does and checks how the first line of the drop file becomes the
 * session's caller, speeds, colours, time limit and logon minute. RunWith writes the line, runs
 * start-up and requires it to go on without an exit code; the test then reads ctx().session. Tests
 * that loop over cases call NewContext before each run, so that no case is judged on values from
 * the one before. The last test calls Run itself, since it expects exit code 3.
 */
#include <gtest/gtest.h>

#include "tests/startup/startup_fixture.h"

namespace kavel::test {
namespace {

class DropFileTest : public StartupTest {
 protected:
  DropFileTest() { WriteHostConfig(""); }
  // Runs a host-started door (two arguments) with this drop file line.
  void RunWith(const std::string& line) {
    // If reading ran on past the first CR LF, these words would turn up in the items that a short
    // line leaves empty.
    WriteDropFile(line + "\r\nsecond line is never read\r\n");
    ASSERT_EQ(Run({".", "C:"}), std::nullopt) << output;
  }
};

TEST_F(DropFileTest, ReadsEveryItemOfTheFirstLine) {
  RunWith("1  JOHN   DOE  SYTB=X 19200,2400 ANSI 1 90 45 9:05");
  const Session& s = ctx().session;
  EXPECT_TRUE(s.HostStarted);
  EXPECT_EQ(s.CallerName, "JOHN DOE");
  EXPECT_EQ(s.CallerKey, "JOHN DOE");
  EXPECT_EQ(s.Authorities, "SYTB=X");
  EXPECT_FALSE(s.LocalSession);
  EXPECT_EQ(s.PortSpeed, 19200u);
  EXPECT_EQ(s.ConnectSpeed, 2400u);
  EXPECT_EQ(s.PortSpeedText, "19200");
  EXPECT_EQ(s.ConnectSpeedText, "2400");
  EXPECT_TRUE(s.CallerHasAnsi);
  EXPECT_EQ(s.TimeLimit, 44);  // one minute before the event
  EXPECT_EQ(s.LogonMinute, 545);
  EXPECT_EQ(launch.WorkDrive, "C:");
  EXPECT_FALSE(s.PrepackMode);
}

TEST_F(DropFileTest, OneWordNameAndLowerCaseKey) {
  // The name takes two items. The lone semicolon fills the place of the second word, so SY is
  // still read as the authorities.
  RunWith("1 Sysop ; SY LOCAL ANSI 1 60 100 12:30");
  const Session& s = ctx().session;
  EXPECT_EQ(s.CallerName, "Sysop");  // the drop file line keeps its case
  EXPECT_EQ(s.CallerKey, "SYSOP");
  EXPECT_EQ(s.Authorities, "SY");
  EXPECT_EQ(s.TimeLimit, 60);
  EXPECT_EQ(s.LogonMinute, 750);
}

TEST_F(DropFileTest, ConnectionItem) {
  struct Case {
    std::string item;
    bool local;
    uint32_t port, connect;
  };
  // A single number serves as both speeds, a pair is port then connection, and a part that is not
  // a number becomes 0.
  const Case cases[] = {
      {"LOCAL", true, 115200, 115200},
      {"local", false, 0, 0},  // compared exactly
      {"2400", false, 2400, 2400},
      {"38400,14400", false, 38400, 14400},
      {"FAST", false, 0, 0},
      {"9600,ARQ", false, 9600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    NewContext();
    RunWith("1 JOHN DOE SY " + c.item + " ANSI 1 60 100 10:00");
    EXPECT_EQ(ctx().session.LocalSession, c.local);
    EXPECT_EQ(ctx().session.PortSpeed, c.port);
    EXPECT_EQ(ctx().session.ConnectSpeed, c.connect);
  }
}

TEST_F(DropFileTest, AnsiItemDecidesTheColourTable) {
  struct Case {
    std::string item;
    bool ansi;
  };
  const Case cases[] = {{"ANSI", true}, {"NOANSI", false}, {"NOANSI-X", false},
                        {"noansi", true}, {"NOANS", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    NewContext();
    RunWith("1 JOHN DOE SY 2400 " + c.item + " 1 60 100 10:00");
    const Session& s = ctx().session;
    EXPECT_EQ(s.CallerHasAnsi, c.ansi);
    EXPECT_EQ(s.Colours.ColourBold, c.ansi ? "\x1b[1m" : "");
    EXPECT_EQ(s.Colours.ColourText, c.ansi ? "\x1b[0;37;40m" : "");
    EXPECT_EQ(s.Colours.StatusAttr, c.ansi ? 0x1F : 0x70);
  }
}

TEST_F(DropFileTest, TimeLimitAndLogonTime) {
  struct Case {
    std::string left, untilEvent, logon;
    uint16_t limit, minute;
  };
  // The time left stands unless it exceeds the minutes before the event; then the limit is one
  // less than those minutes. So 45 and 45 give 45, but 46 and 45 give 44. The logon minute counts
  // from midnight: 23:59 is 23 * 60 + 59 = 1439.
  const Case cases[] = {
      {"45", "45", "23:59", 45, 1439},
      {"46", "45", "00:00", 44, 0},
      {"abc", "45", "1:5", 0, 65},
      {"30", "0", "9:05", 0, 545},   // no minutes before the event: none, not 65535
      {"65535", "2", "12:00", 1, 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left + " " + c.untilEvent + " " + c.logon);
    NewContext();
    RunWith("1 JOHN DOE SY 2400 ANSI 1 " + c.left + " " + c.untilEvent + " " + c.logon);
    EXPECT_EQ(ctx().session.TimeLimit, c.limit);
    EXPECT_EQ(ctx().session.LogonMinute, c.minute);
  }
}

TEST_F(DropFileTest, ShortLineLeavesTheRestEmpty) {
  RunWith("1 JOHN");
  const Session& s = ctx().session;
  EXPECT_EQ(s.CallerName, "JOHN");
  EXPECT_EQ(s.Authorities, "");
  EXPECT_EQ(s.PortSpeed, 0u);
  EXPECT_EQ(s.TimeLimit, 0);
  EXPECT_EQ(s.LogonMinute, 0);
}

TEST_F(DropFileTest, NameIsCutTo30Characters) {
  // 20 letters, the space and 9 more letters make 30. The cut must not shift the items after the
  // name, so SY is checked too.
  RunWith("1 ABCDEFGHIJKLMNOPQRST UVWXYZABCDEFGH SY 2400 ANSI 1 60 100 10:00");
  EXPECT_EQ(ctx().session.CallerName, "ABCDEFGHIJKLMNOPQRST UVWXYZABC");
  EXPECT_EQ(ctx().session.Authorities, "SY");
}

TEST_F(DropFileTest, MissingOrEmptyDropFileExits3AfterTheHostWait) {
  const std::string expected = "\nKAVEL 1.9\n\nError reading file " + HostDir() + "\\GTUSER.BBS\n";
  EXPECT_EQ(Run({".", "C:"}), 3);
  EXPECT_EQ(output, expected);
  EXPECT_TRUE(ctx().session.HostStarted);  // so the real program waits

  NewContext();
  WriteDropFile("");
  EXPECT_EQ(Run({".", "C:"}), 3);
  EXPECT_EQ(output, expected);
}

}  // namespace
}  // namespace kavel::test
