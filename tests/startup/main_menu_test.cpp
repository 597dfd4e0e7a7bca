// The main menu and log-off of a local call, run in-process after a real
// start-up on a board on disk.
#include <string>
#include <vector>

#include "fixtures/lib/board.h"
#include "platform/dos.h"
#include "tests/startup/session_board.h"

namespace kavel::test {
namespace {

// Changes to the board must come before StartCall, which writes it to disk and runs start-up. Menu
// then feeds the typed keys and returns the exit code, after which the tests read the screen text
// in shown and the log.
class MenuTest : public SessionTest {
 public:
  // The caller is already known to the door, so no first-visit help comes before the menu.
  MenuTest() {
    fixture::DoorUser caller;
    caller.Name = "JOHN DOE";
    board.DoorUsers.push_back(caller);
  }
  // Starts a host-started local call with these options.
  void StartCall(const std::string& options) {
    WriteBoard();
    ASSERT_EQ(Start({options, "D:"}), std::nullopt) << shown;
    // Drops the start-up text so that later searches see only what the menu and log-off print.
    shown.clear();
  }
  // Log-off has to undo what the call set up: the work directory is gone, the current directory is
  // the starting one again and the caller's record is no longer marked as in the door.
  void ExpectCleanEnd() {
    EXPECT_FALSE(Exists(WorkDirNative()));
    EXPECT_EQ(dos::GetCurrentDir(), ctx().session.StartDir);
    auto record = ControlRecordOf("JOHN DOE");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->InDoor, 0);
    EXPECT_EQ(Log().find("Fatal Error"), std::string::npos) << Log();
  }
};

// Stops before the part that varies: " G)oodbye: " follows when goodbye is allowed, and just ": "
// under option H.
const std::string Prompt =
    "C)onfig S)elect N)ew U)pload D)ownload R)eset L)ist H)elp Q)uit";

TEST_F(MenuTest, VersionHelpAndQuit) {
  StartCall(".");
  // The help polls the keyboard while it runs, so the quit is typed ahead.
  EXPECT_EQ(Menu("V\r? Q\r"), 0);
  EXPECT_NE(shown.find(Prompt + " G)oodbye: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("V\r\n\r\nKAVEL 1.9"), std::string::npos) << shown;
  EXPECT_NE(shown.find("KAVEL main menu"), std::string::npos);  // the $main section
  EXPECT_NE(shown.find("Hang loose while I clean up my mess...  Returning to board...\r\n"),
            std::string::npos);
  std::string log = Log();
  // npos is the largest size_t, so a missing "Q)uit" would still satisfy the order check; each
  // position is therefore tested against npos first.
  size_t version = log.find("V)ersion"), help = log.find("H)elp [$main]"), quit = log.find("Q)uit");
  EXPECT_NE(version, std::string::npos) << log;
  EXPECT_NE(help, std::string::npos);
  EXPECT_NE(quit, std::string::npos);
  EXPECT_LT(version, help);
  EXPECT_LT(help, quit);
  ExpectCleanEnd();
}

TEST_F(MenuTest, StackedCommandsRunOneAfterAnother) {
  StartCall(".");
  // Both commands share one line and a single Enter; the space separates them.
  EXPECT_EQ(Menu("V Q\r"), 0);
  EXPECT_NE(Log().find("V)ersion"), std::string::npos);
  EXPECT_NE(Log().find("Q)uit"), std::string::npos);
}

TEST_F(MenuTest, WithOptionHThereIsNoGoodbyeAndTheExitCodeIs1) {
  StartCall("H");
  EXPECT_EQ(Menu("G\rV\rQ\r"), 1);
  EXPECT_EQ(shown.find("G)oodbye"), std::string::npos) << shown;
  EXPECT_NE(shown.find(Prompt + ": "), std::string::npos) << shown;
  // "G" did nothing: the menu went on to the version.
  EXPECT_NE(Log().find("V)ersion"), std::string::npos);
  EXPECT_EQ(Log().find("G)oodbye"), std::string::npos);
  ExpectCleanEnd();
}

TEST_F(MenuTest, LocalGoodbyeShowsTheGoodbyeFileWithoutHangingUp) {
  board.AddFile(board.HostDir + "\\GTBYE.CBS", "So long from the test board.\r\nCall again.\r\n");
  StartCall(".");
  // The file is already chosen during start-up; the .CBS form is the one for a caller with ANSI.
  EXPECT_EQ(ctx().session.GoodbyeFile, board.HostDir + "\\GTBYE.CBS");
  EXPECT_EQ(Menu("G\r"), 0);
  EXPECT_NE(shown.find("So long from the test board.\r\nCall again.\r\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Thanks for calling"), std::string::npos);
  // A local caller has no line to drop, so goodbye is logged as a quit and the thanks for calling
  // are left out.
  EXPECT_NE(Log().find("G)oodbye [Quit]"), std::string::npos) << Log();
  ExpectCleanEnd();
}

TEST_F(MenuTest, PlainGoodbyeFileServesACallerWithoutAnsi) {
  // Both forms of the file exist in this test, so the choice can only depend on the caller's ANSI
  // setting.
  board.Drop->Ansi = false;
  board.AddFile(board.HostDir + "\\GTBYE.CBS", "\x1b[1mIn colour\r\n");
  board.AddFile(board.HostDir + "\\GTBYE.BBS", "Plain goodbye\r\n");
  StartCall(".");
  EXPECT_EQ(ctx().session.GoodbyeFile, board.HostDir + "\\GTBYE.BBS");
  EXPECT_EQ(Menu("G\r"), 0);
  EXPECT_NE(shown.find("Plain goodbye"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("In colour"), std::string::npos);
}

TEST_F(MenuTest, AKeyDuringTheGoodbyeFileStopsIt) {
  board.AddFile(board.HostDir + "\\GTBYE.CBS", "First line\r\nSecond line\r\nThird line\r\n");
  StartCall(".");
  // The x is typed ahead without Enter and waits while the file is shown. The first line still
  // comes out whole, then ^K marks the stop and the menu's log-off goes on as usual.
  EXPECT_EQ(Menu("G\rx"), 0);
  EXPECT_NE(shown.find("First line\r\n^K\r\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Second line"), std::string::npos);
  ExpectCleanEnd();
}

TEST_F(MenuTest, QuitShowsNoGoodbyeFile) {
  // The file is there to be shown, so its absence from the screen proves that Q passes it over.
  board.AddFile(board.HostDir + "\\GTBYE.CBS", "So long\r\n");
  StartCall(".");
  EXPECT_EQ(Menu("Q\r"), 0);
  EXPECT_EQ(shown.find("So long"), std::string::npos) << shown;
}

// The prepack runs: no caller, one command, then the quit form of log-off.
TEST_F(MenuTest, PrepackRunsAnnounceTheirFileAndEnd) {
  struct Case {
    std::string options, logon, shows;
    int code;
  } cases[] = {
      {".", "/PD:John", "Writing File: C:\\QWK\\NONAME.QWK\r\n", 0},
      {"H", "/PD:John", "Writing File: C:\\QWK\\NONAME.QWK\r\n", 1},
      // No REP lies there: the run could not read its packet.
      {".", "/PU:John", "Reading File: C:\\QWK\\NONAME.REP\r\n", 4},
  };
  // One board serves all the cases; the new context and the cleared screen text keep them apart.
  WriteBoard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + " " + c.logon);
    NewContext();
    shown.clear();
    ASSERT_EQ(Start({c.options, "D:", c.logon, "Doe", "C:\\QWK"}), std::nullopt) << shown;
    // No keys are supplied: a prepack run has to finish without waiting for input.
    EXPECT_EQ(Menu(""), c.code);
    size_t mark = shown.find("[PREPACK MODE]");
    ASSERT_NE(mark, std::string::npos) << shown;
    // Searching from the mark ensures that the file is announced after the prepack banner, not
    // somewhere in the start-up text.
    EXPECT_NE(shown.find(c.shows, mark), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Q)uit"), std::string::npos);  // no prompt
    EXPECT_EQ(shown.find("Returning to board"), std::string::npos);  // not host-started
    ExpectCleanEnd();
  }
}

}  // namespace
}  // namespace kavel::test
