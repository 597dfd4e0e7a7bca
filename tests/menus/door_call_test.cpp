// The menus as a caller uses them: the built door on a pseudo-terminal,
// the test typing at the caller's end and reading what arrives, and the
// host's and the door's files looked at while the menu is still open.
#include <string>

#include "tests/menus/menu_board.h"
#include "tests/support/caller_harness.h"

namespace kavel::test {
namespace {

constexpr int ExitWaitMs = 20000;
const char* const MainPrompt = "G)oodbye: ";

class DoorCallTest : public MenuTest {
 public:
  DoorCallTest() { board.Drop->Connection = "2400"; }

  void StartDoor(CallerHarness& h) {
    WriteBoard();
    h.StartProgram(KAVEL_BIN_DIR "/kavel", {".", "D:"});
    ASSERT_TRUE(h.WaitFor(MainPrompt)) << h.Received() << h.Errors();
  }
  // Sends keys and waits for text that follows them.
  bool Type(CallerHarness& h, const std::string& keys, const std::string& expect) {
    h.Consume();
    h.Send(keys);
    return h.WaitFor(expect);
  }
  void Quit(CallerHarness& h) {
    ASSERT_TRUE(Type(h, "Q\r", "Returning to board..."));
    int code = -1;
    ASSERT_TRUE(h.WaitExit(ExitWaitMs, code));
    EXPECT_EQ(code, 0) << h.Errors();
  }
};

TEST_F(DoorCallTest, SelectWritesJoinsAndPointersAtOnceAndFlagsOnLeaving) {
  CallerHarness h(CallerHarness::Line::Pty);
  StartDoor(h);
  ASSERT_TRUE(Type(h, "S\r", "Networks: ")) << h.Received();
  ASSERT_TRUE(Type(h, "FN\r", "M)enu: "));
  EXPECT_NE(h.Received().find("   13  FN/Fido 13           0     0 "), std::string::npos);

  // A flag: shown in place at once (conference 13 is entry 4: row 6,
  // column 37), the settings file untouched.
  ASSERT_TRUE(Type(h, "F 13\r", "3)All messages")) << h.Received();
  ASSERT_TRUE(Type(h, "1\r", "M)enu: "));
  const std::string& flag = h.Received();
  size_t at = flag.find("\x1b[6;37H");
  ASSERT_NE(at, std::string::npos) << flag;
  EXPECT_NE(flag.find("YOU", at), std::string::npos);
  EXPECT_FALSE(SavedSettings().contains(13));

  // A join and a pointer reach the host's files while the page is open.
  ASSERT_TRUE(Type(h, "J\r", "Join conference"));
  ASSERT_TRUE(Type(h, "12\r", "Joined conference (12) Fido 12")) << h.Received();
  ASSERT_TRUE(h.WaitFor("M)enu: "));
  auto joined = HostJoinOf(BusyConference);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->LastRead, 70);
  ASSERT_TRUE(Type(h, "L 12\r", "Last read pointer for conference (12) Fido 12")) << h.Received();
  ASSERT_TRUE(h.WaitFor("120"));
  ASSERT_TRUE(Type(h, "99\r", "M)enu: "));
  EXPECT_EQ(HostJoinOf(BusyConference)->LastRead, 99);
  // The join saved the settings, with the flag changed before it; a flag
  // changed after it waits for the caller to leave.
  EXPECT_EQ(SavedSettings()[13].ScanMode, 1);
  ASSERT_TRUE(Type(h, "F 14\r", "3)All messages"));
  ASSERT_TRUE(Type(h, "2\r", "M)enu: "));
  EXPECT_EQ(SavedSettings()[14].ScanMode, 3);

  ASSERT_TRUE(Type(h, "M\r", "Saving changes...")) << h.Received();
  ASSERT_TRUE(h.WaitFor(MainPrompt));
  EXPECT_EQ(SavedSettings()[14].ScanMode, 2);
  Quit(h);
}

TEST_F(DoorCallTest, ConfigEditorStoresTheRecordOnlyOnLeaving) {
  CallerHarness h(CallerHarness::Line::Pty);
  StartDoor(h);
  ASSERT_TRUE(Type(h, "C\r", "letter of setting to change: ")) << h.Received();
  ASSERT_TRUE(Type(h, "X\r", "letter of setting to change: "));
  EXPECT_NE(h.Received().find("\x1b[11;36H"), std::string::npos) << h.Received();
  EXPECT_TRUE(StoredRecord("JOHN DOE")->SendNdx);
  ASSERT_TRUE(Type(h, "\x1b", "Saving changes..."));
  ASSERT_TRUE(h.WaitFor(MainPrompt));
  EXPECT_FALSE(StoredRecord("JOHN DOE")->SendNdx);
  Quit(h);
}

TEST_F(DoorCallTest, UserListPagesWithMore) {
  for (int i = 1; i < 25; ++i) {
    fixture::DoorUser u;
    u.Name = "USER " + std::to_string(i);
    board.DoorUsers.push_back(u);
  }
  CallerHarness h(CallerHarness::Line::Pty);
  StartDoor(h);
  ASSERT_TRUE(Type(h, "L\r", "More? ")) << h.Received();
  EXPECT_NE(h.Received().find("User 20\r\n"), std::string::npos);
  EXPECT_EQ(h.Received().find("User 21\r\n"), std::string::npos);
  ASSERT_TRUE(Type(h, "Y\r", "User 24\r\n")) << h.Received();
  ASSERT_TRUE(h.WaitFor(MainPrompt));
  Quit(h);
}

}  // namespace
}  // namespace kavel::test
