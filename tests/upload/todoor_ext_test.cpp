// TODOOR.EXT: a QWKE reader's subscription changes, applied with the texts
// and log lines of the ADD and DROP control messages.
#include <gtest/gtest.h>

#include <string>

#include "door/data/control_file.h"
#include "door/upload/todoor_ext.h"
#include "tests/support/control_board.h"

namespace kavel {
namespace {

using test::ControlBoard;

constexpr char ToDoorPath[] = "C:\\KAVEL1.WRK\\TODOOR.EXT";

// Joins the test fixture with the control board, so the tests can use the board's members
// directly. Each test gets a fresh board with QWKE switched on.
class ToDoorTest : public ::testing::Test, public ControlBoard {
 protected:
  void SetUp() override {
    Write();
    ctx.config.Qwke = true;
  }

  // Scan modes as the caller's settings file keeps them.
  uint8_t SavedScanMode(uint16_t number) {
    // No scan mode has the value 99, so a mode that was set in memory but not saved cannot pass
    // for a saved one. The reload replaces the modes of the context's conferences as well.
    for (Conference& c : ctx.conferences.Entries) c.ScanMode = 99;
    LoadConferenceSettings(ctx);
    return Conf(number).ScanMode;
  }

  // The caller's join state as USER_MSG.CTL gives it.
  uint8_t HostState(uint16_t number) {
    // The lookup fills in a copy whose state was cleared first, so the result comes from the
    // host's file and the context's own entry is not touched.
    Conference copy = Conf(number);
    copy.State = NotJoined;
    EXPECT_EQ(FindCallerPointer(ctx, copy), dos::Ok) << number;
    return copy.State;
  }

  // Gives back whether the file was read and applied; the screen text is cleared first, so Shown
  // sees only what this run printed.
  bool Apply(const std::string& text) {
    test::WriteFile(Native(ToDoorPath), text);
    shown.clear();
    return ReadToDoorExt(ctx);
  }
};

TEST_F(ToDoorTest, JoinsSetTheScanModeTheLetterNames) {
  struct Case {
    const char* line;
    uint8_t scanMode;
  };
  // The letters a, g and p stand for modes 3, 2 and 1, and the keyword and letter may be in either
  // case.
  for (const Case& c : {Case{"AREA 2 a", 3}, Case{"AREA 2 g", 2}, Case{"AREA 2 p", 1}, Case{"area 2 G", 2}}) {
    SCOPED_TRACE(c.line);
    // The cases share one board, so the join of the previous one has to be undone before the next
    // can join again.
    if (Conf(2).State != NotJoined) UnjoinConference(ctx, Conf(2));
    ASSERT_EQ(Conf(2).State, NotJoined);
    shown.clear();
    ToDoorLine(ctx, c.line);
    EXPECT_EQ(Conf(2).State, Joined);
    EXPECT_TRUE(Shown("Joined conference (2) Tech")) << shown;
    EXPECT_EQ(Conf(2).ScanMode, c.scanMode);
    EXPECT_EQ(SavedScanMode(2), c.scanMode);
    EXPECT_EQ(HostState(2), Joined) << "in the host's files";
  }
  EXPECT_NE(Log().find("Joined conference (2) Tech"), std::string::npos) << Log();
}

// For a conference already joined the line is no error and no second join: only the scan mode is
// saved, without a message.
TEST_F(ToDoorTest, AJoinedConferenceOnlyChangesItsScanMode) {
  ToDoorLine(ctx, "AREA 4 g");  // joined, skipped in downloads
  EXPECT_EQ(Conf(4).State, Joined);
  EXPECT_EQ(SavedScanMode(4), 2);
  EXPECT_EQ(Conf(4).LastRead, 12) << "the pointer stays where it was";
  EXPECT_FALSE(Shown("already joined")) << shown;
  EXPECT_FALSE(Shown("Joined conference")) << shown;
}

TEST_F(ToDoorTest, DropsUnjoinLikeTheDropCommand) {
  // The three lines meet three different cases: a joined conference is left, one not joined is
  // refused, and so is the sysop's. A refusal does not keep the lines after it from being applied.
  ASSERT_TRUE(Apply("AREA 4 D\r\nAREA 2 D\r\nAREA 9 D\r\n"));
  EXPECT_EQ(Conf(4).State, NotJoined);
  EXPECT_EQ(HostState(4), NotJoined);
  EXPECT_TRUE(Shown("Unjoined conference (4) Quiet")) << shown;
  EXPECT_NE(Log().find("Unjoined conference (4) Quiet"), std::string::npos) << Log();
  EXPECT_TRUE(Shown("SORRY: You are not joined to conference (2) Tech")) << shown;
  // The sysop's conference is kept, as for DROP.
  EXPECT_EQ(Conf(9).State, Joined);
  EXPECT_EQ(HostState(9), Joined);
  EXPECT_TRUE(Shown("SORRY: You are not authorised to unjoin conference (9) Sysop")) << shown;
  EXPECT_FALSE(std::filesystem::exists(Native(ToDoorPath))) << "read once";
}

TEST_F(ToDoorTest, MissingConferencesAndOtherLines) {
  // Only the missing conference 77 gets an answer. Remarks, lines without number or letter, a
  // number with letters in it, an unknown letter and other keywords are passed over in silence,
  // and the last line shows that reading goes on behind them.
  ASSERT_TRUE(Apply("AREA 77 a\r\n"
                    "; a remark\r\n"
                    "AREA\r\n"
                    "AREA 2\r\n"
                    "AREA x2 a\r\n"
                    "AREA 2 Z\r\n"
                    "RESET 1 0\r\n"
                    "\r\n"
                    "AREA 3 a\r\n"));
  EXPECT_TRUE(Shown("SORRY: Conference (77) does not exist")) << shown;
  EXPECT_EQ(Conf(2).State, NotJoined) << shown;
  // RESET is not obeyed here, so the pointer keeps its value.
  EXPECT_EQ(Conf(1).LastRead, 110);
  // Waiting for approval stays waiting.
  EXPECT_EQ(Conf(3).State, JoinPending);
  EXPECT_FALSE(Shown("Controltype")) << shown;
  EXPECT_EQ(Log().find("Invalid"), std::string::npos) << Log();
}

TEST_F(ToDoorTest, MissingFileOrQwkeOff) {
  // No file has been written yet, so this is the plain case of nothing to apply.
  EXPECT_FALSE(ReadToDoorExt(ctx));
  EXPECT_TRUE(shown.empty()) << shown;
  ctx.config.Qwke = false;
  EXPECT_FALSE(Apply("AREA 2 a\r\nAREA 4 D\r\n"));
  EXPECT_EQ(Conf(2).State, NotJoined);
  EXPECT_EQ(Conf(4).State, Joined);
  // With QWKE off the file is neither applied nor deleted.
  EXPECT_TRUE(std::filesystem::exists(Native(ToDoorPath)));
}

}  // namespace
}  // namespace kavel
