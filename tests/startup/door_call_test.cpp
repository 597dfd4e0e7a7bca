// The built door started as the host starts it, with the caller on the
// far side of its COM port.
#include <string>

#include "fixtures/lib/board.h"
#include "tests/startup/session_board.h"
#include "tests/support/caller_harness.h"

namespace kavel::test {
namespace {

constexpr int ExitWaitMs = 20000;

class DoorCallTest : public SessionTest {
 public:
  // A single number without a comma stands for port and connect speed alike, hence "[2400:2400]"
  // in the log and Bps 2400 in the record.
  DoorCallTest() { board.Drop->Connection = "2400"; }

  // Starts the door on the harness's line with these options.
  void StartDoor(CallerHarness& h, const std::string& options) {
    // The started program works from the files on disk, so a test has to finish filling in board
    // before it calls StartDoor.
    WriteBoard();
    h.StartProgram(KAVEL_BIN_DIR "/kavel", {options, "D:"});
  }
  // Reads the file anew at each call. The tests call it after WaitExit, when the door has written
  // its last line.
  std::string HostLog() { return ReadFile(Native(board.HostDir + "\\GT.LOG")); }
};

fixture::DoorUser Known(int timesUsed) {
  fixture::DoorUser d;
  d.Name = "JOHN DOE";
  d.TimesUsed = timesUsed;
  return d;
}

TEST_F(DoorCallTest, CallerIsGreetedAsksForTheVersionAndQuits) {
  // Four earlier uses; this call makes the fifth, which the record must show after the exit.
  board.DoorUsers.push_back(Known(4));
  CallerHarness h(CallerHarness::Line::Pty);
  StartDoor(h, ".");
  ASSERT_TRUE(h.WaitFor("G)oodbye: ")) << h.Received() << h.Errors();
  const std::string greeting = h.Received();
  EXPECT_NE(greeting.find("KAVEL 1.9"), std::string::npos);
  EXPECT_NE(greeting.find("Standby, "), std::string::npos);
  EXPECT_NE(greeting.find("John Doe"), std::string::npos);
  EXPECT_NE(greeting.find(" Time left: "), std::string::npos);
  // The order alone proves little: a missing " Time left: " would give npos, the largest value,
  // and pass. The npos checks above rule that out.
  EXPECT_LT(greeting.find("Standby, "), greeting.find(" Time left: "));

  // The greeting already holds "KAVEL 1.9" and the menu prompt, so the old text has to go before
  // the same words can show that V was answered.
  h.Consume();
  h.Send("V\r");
  EXPECT_TRUE(h.WaitFor("KAVEL 1.9"));
  ASSERT_TRUE(h.WaitFor("G)oodbye: "));
  h.Consume();
  h.Send("Q\r");
  EXPECT_TRUE(h.WaitFor("Returning to board..."));
  // Starts at a value no test expects, so an exit code that was not stored cannot pass for 0.
  int code = -1;
  ASSERT_TRUE(h.WaitExit(ExitWaitMs, code));
  EXPECT_EQ(code, 0) << h.Errors();

  EXPECT_FALSE(Exists(WorkDirNative()));
  auto record = ControlRecordOf("JOHN DOE");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->InDoor, 0);
  EXPECT_EQ(record->TimesUsed, 5);
  EXPECT_EQ(record->Bps, 2400);
  std::string log = Log();
  EXPECT_NE(log.find("John Doe~Springfield [2400:2400] [KAVEL 1.9]"), std::string::npos) << log;
  EXPECT_NE(log.find("V)ersion"), std::string::npos);
  EXPECT_NE(log.find("Q)uit"), std::string::npos);
  // The host keeps its caller: no log-off note in its log.
  EXPECT_EQ(HostLog().find("LOGOFF VIA KAVEL"), std::string::npos);
}

TEST_F(DoorCallTest, WithOptionHTheCallEndsWithExitCode1) {
  board.DoorUsers.push_back(Known(1));
  CallerHarness h(CallerHarness::Line::Pty);
  StartDoor(h, "H");
  // Under H the menu line ends with Q)uit and offers no G)oodbye, so this test waits for a
  // different prompt.
  ASSERT_TRUE(h.WaitFor("Q)uit: ")) << h.Received();
  EXPECT_EQ(h.Received().find("G)oodbye"), std::string::npos);
  h.Send("Q\r");
  int code = -1;
  ASSERT_TRUE(h.WaitExit(ExitWaitMs, code));
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(Exists(WorkDirNative()));
}

// The two sections lead straight on to the menu: nothing waits for Enter.
TEST_F(DoorCallTest, NewAndUpgradedCallersAreShownTheirHelpFirst) {
  struct Case {
    bool known;
    const char* section;
    const char* log;
  } cases[] = {
      {false, "first visit", "H)elp [$newuser]"},
      {true, "upgraded", "H)elp [$upgrade]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    // Each case needs a board without the other's caller record. The connection set by the
    // constructor belonged to the earlier board and is set again.
    FreshBoard();
    board.Drop->Connection = "2400";
    if (c.known) {
      fixture::DoorUser old = Known(3);
      // A stored version below the door's 19 brings up the upgrade section; the first case has no
      // record at all.
      old.DoorVersion = 18;
      board.DoorUsers.push_back(old);
    }
    CallerHarness h(CallerHarness::Line::Pty);
    StartDoor(h, ".");
    ASSERT_TRUE(h.WaitFor("G)oodbye: ")) << h.Received();
    const std::string greeting = h.Received();
    const size_t section = greeting.find(c.section);
    EXPECT_NE(section, std::string::npos) << greeting;
    EXPECT_LT(section, greeting.find(")onfig ")) << greeting;
    EXPECT_EQ(greeting.find("Press [ENTER]"), std::string::npos) << greeting;
    h.Send("Q\r");
    int code = -1;
    ASSERT_TRUE(h.WaitExit(ExitWaitMs, code));
    EXPECT_EQ(code, 0);
    EXPECT_NE(Log().find(c.log), std::string::npos) << Log();
    auto record = ControlRecordOf("JOHN DOE");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->DoorVersion, 19);
  }
}

TEST_F(DoorCallTest, RemoteGoodbyeHangsUpAndNotesTheHostLog) {
  board.DoorUsers.push_back(Known(1));
  board.Drop->Ansi = false;
  board.AddFile(board.HostDir + "\\GTBYE.BBS", "Goodbye from the test board\r\n");
  // A line already in the host's log shows that the door adds its note after what is there instead
  // of starting the log anew.
  board.AddFile(board.HostDir + "\\GT.LOG", "12-21 14:00   ; CALLER JOHN DOE\r\n");
  CallerHarness h(CallerHarness::Line::Socket);
  StartDoor(h, ".");
  ASSERT_TRUE(h.WaitFor("G)oodbye: ")) << h.Received();
  h.Consume();
  h.Send("G\r");
  EXPECT_TRUE(h.WaitFor("Goodbye from the test board\r\n"));
  EXPECT_TRUE(h.WaitFor("  Thanks for calling...\r\n", 10000));
  EXPECT_TRUE(h.WaitLineClosed(ExitWaitMs));
  int code = -1;
  ASSERT_TRUE(h.WaitExit(ExitWaitMs, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.Received().find("Returning to board"), std::string::npos);

  std::string hostLog = HostLog();
  EXPECT_TRUE(hostLog.starts_with("12-21 14:00   ; CALLER JOHN DOE\r\n")) << hostLog;
  size_t note = hostLog.find("   ; LOGOFF VIA KAVEL\r\n");
  // ASSERT, because with npos the substr below would start past the end of the string and throw.
  ASSERT_NE(note, std::string::npos) << hostLog;
  // MM-DD HH:MM, blanks for leading zeros of month and hour.
  std::string stamp = hostLog.substr(note - 11, 11);
  // In "12-21 14:00" index 2 is the dash, 5 the blank and 8 the colon. The digits are not
  // compared.
  EXPECT_EQ(stamp[2], '-') << stamp;
  EXPECT_EQ(stamp[5], ' ');
  EXPECT_EQ(stamp[8], ':');
  EXPECT_NE(Log().find("G)oodbye [Log off]"), std::string::npos) << Log();
  EXPECT_FALSE(Exists(WorkDirNative()));
}

TEST_F(DoorCallTest, HostLogFormatLeavesTheLogOffNoteOut) {
  board.DoorUsers.push_back(Known(1));
  board.AddFile(board.HostDir + "\\GT.LOG", "");
  CallerHarness h(CallerHarness::Line::Socket);
  StartDoor(h, "P");
  ASSERT_TRUE(h.WaitFor("G)oodbye: ")) << h.Received();
  h.Send("G\r");
  EXPECT_TRUE(h.WaitLineClosed(ExitWaitMs));
  int code = -1;
  ASSERT_TRUE(h.WaitExit(ExitWaitMs, code));
  std::string hostLog = HostLog();
  EXPECT_EQ(hostLog.find("LOGOFF VIA KAVEL"), std::string::npos) << hostLog;
  // The door's own lines went to the host's log instead.
  EXPECT_NE(hostLog.find(" ; G)oodbye [Log off]"), std::string::npos) << hostLog;
}

}  // namespace
}  // namespace kavel::test
