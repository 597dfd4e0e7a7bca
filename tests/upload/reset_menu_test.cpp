/*
 * Resets last-read pointers on a small board and checks three things against each other: the text
 * shown, the door's conference record and the host's stored pointer. The tests either call
 * ResetAll directly or queue keys and type-ahead for ResetMenu, which has to be done before the
 * menu starts. Cases within a test share one board, so General() puts conference 1 back to known
 * pointers before each. The upload tests build on the same board and let a shell script take the
 * place of the transfer, copying an offered file from the upload directory to the work directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "door/records/bytes.h"
#include "door/records/text_helpers.h"
#include "door/startup/prompt_texts.h"
#include "door/upload/reset_menu.h"
#include "tests/support/control_board.h"

namespace kavel {
namespace {

using test::ControlBoard;

// Conference 1: Low 100, High 120; 4 is skipped; 2 is not joined and 3
// waits for approval.
class ResetTest : public ::testing::Test, public ControlBoard {
 protected:
  void SetUp() override {
    Write();
    BuildPromptTexts(ctx.session);
    // The displacement prompt offers this number as its default, turned negative: 5 becomes -5.
    ctx.control.JoinOffset = 5;
  }
  // Sets conference 1's pointers, here and on the host.
  void General(uint16_t lastRead, uint16_t saved) {
    Conference& c = Conf(1);
    c.LastRead = c.NewLastRead = lastRead;
    c.SavedLastRead = saved;
    // A failure here ends only this helper, as ASSERT returns from the function it stands in; the
    // calling test goes on.
    ASSERT_TRUE(WriteHostPointer(ctx, c));
  }
  // Queues one key for each character, so Enter has to be written out as \r after an answer.
  void Keys(const std::string& keys) {
    for (char k : keys) ctx.terminal.LocalKeys.push_back({static_cast<uint8_t>(k), false});
  }
  // Conferences the reset leaves alone.
  void ExpectOthersKept() {
    // Conference 4 is listed as skipped but keeps its pointer on both sides, while 2 and 3 must
    // not be listed at all.
    EXPECT_EQ(Conf(4).LastRead, 12);
    EXPECT_EQ(HostRecord(4).LastRead, 12);
    EXPECT_EQ(Conf(2).LastRead, 0);
    EXPECT_FALSE(Shown("LO/Tech"));
    EXPECT_FALSE(Shown("LO/Closed"));
  }
};

TEST_F(ResetTest, EachModeMovesTheJoinedConferences) {
  struct Case {
    const char* name;
    ResetMode mode;
    int32_t count;
    uint16_t lastRead, saved, expected;
  };
  // The result stays between Low and High: 110 - 4 gives 106, 110 - 1000 stops at 100 and 117 + 5
  // stops at 120. A saved pointer of 130 is held to 120 in the same way.
  const Case cases[] = {
      {"first", ResetMode::First, 0, 110, 110, 100},
      {"last", ResetMode::Last, 0, 110, 110, 120},
      {"displace back", ResetMode::Displace, -4, 110, 110, 106},
      {"displace back past Low", ResetMode::Displace, -1000, 110, 110, 100},
      {"displace forward past High", ResetMode::Displace, 5, 117, 117, 120},
      {"displace forward to High", ResetMode::Displace, 3, 117, 117, 120},
      {"displace forward", ResetMode::Displace, 2, 110, 110, 112},
      {"displace by nothing", ResetMode::Displace, 0, 110, 110, 110},
      {"recover", ResetMode::Recover, 0, 110, 104, 104},
      {"recover above High", ResetMode::Recover, 0, 110, 130, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    General(c.lastRead, c.saved);
    shown.clear();
    ResetAll(ctx, c.mode, c.count);
    EXPECT_TRUE(Shown("  Num Net/Conference     First   High  LstRd\r\n")) << shown;
    // The first column is Low + 1, the first message that can be read, so Low 100 shows as 101.
    EXPECT_TRUE(Shown("    1  LO/General    101    120" + PadLeft(std::to_string(c.expected), 7)))
        << shown;
    EXPECT_TRUE(Shown("    4  LO/Quiet  Area skipped")) << shown;
    EXPECT_TRUE(Shown("Saving last read pointers..."));
    EXPECT_EQ(Conf(1).LastRead, c.expected);
    EXPECT_EQ(HostRecord(1).LastRead, c.expected);
    ExpectOthersKept();
  }
}

// Recover exchanges the pointer with the saved one: 110 and 104 become 104 and 110, and a second
// run turns them back.
TEST_F(ResetTest, RecoverTwiceUndoesTheFirst) {
  General(110, 104);
  ResetAll(ctx, ResetMode::Recover);
  EXPECT_EQ(Conf(1).LastRead, 104);
  EXPECT_EQ(Conf(1).SavedLastRead, 110);
  ResetAll(ctx, ResetMode::Recover);
  EXPECT_EQ(Conf(1).LastRead, 110);
  EXPECT_EQ(HostRecord(1).LastRead, 110);
  EXPECT_EQ(Conf(1).SavedLastRead, 104);
  // Other modes leave the saved pointers as they were.
  ResetAll(ctx, ResetMode::First);
  EXPECT_EQ(Conf(1).SavedLastRead, 104);
}

TEST_F(ResetTest, MenuIntroductionAndLeaving) {
  Keys("M\r");
  ResetMenu(ctx);
  EXPECT_TRUE(Shown("Reset pointers\r\n")) << shown;
  EXPECT_TRUE(Shown("uploading a TESTBBS.PTR file."));
  EXPECT_TRUE(Shown("R)ecover U)pload F)irst L)ast D)isplace H)elp M)enu"));
  EXPECT_NE(Log().find("R)eset"), std::string::npos);
  EXPECT_FALSE(Shown("Saving last read pointers"));

  // Stacked answers skip the introduction; commands other than U stay in
  // the menu, unknown ones are asked again.
  shown.clear();
  // L moves to 120, X is asked again, F moves to 100 and M leaves.
  ctx.terminal.TypeAhead = "L X F M";
  ResetMenu(ctx);
  EXPECT_FALSE(Shown("Reset pointers"));
  EXPECT_EQ(Conf(1).LastRead, 100);
  const size_t last = shown.find("    1  LO/General    101    120    120");
  ASSERT_NE(last, std::string::npos) << shown;
  // The search starts at the row L printed, which proves that F ran after it.
  EXPECT_NE(shown.find("    1  LO/General    101    120    100", last), std::string::npos);
}

TEST_F(ResetTest, DisplaceAnswers) {
  struct Case {
    const char* answer;
    uint16_t expected;
    const char* message;
  };
  // Numbers up to 32766 either way are accepted and then held to the conference's range. One more
  // is out of range, and text or a number that is far too long is invalid; both leave the pointer
  // at 110.
  const Case cases[] = {
      {"-5", 105, "    1  LO/General    101    120    105"},
      {"32766", 120, "    1  LO/General    101    120    120"},
      {"-32766", 100, "    1  LO/General    101    120    100"},
      {"32767", 110, "SORRY: 32767 is out of range"},
      {"-32767", 110, "SORRY: -32767 is out of range"},
      {"99999999999", 110, "SORRY: Your entry is invalid"},
      {"5X", 110, "SORRY: Your entry is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    General(110, 110);
    shown.clear();
    ctx.terminal.TypeAhead = std::string("D ") + c.answer + " M";
    ResetMenu(ctx);
    EXPECT_TRUE(Shown(c.message)) << shown;
    EXPECT_EQ(Conf(1).LastRead, c.expected);
  }
}

TEST_F(ResetTest, DisplaceOffersTheJoinOffsetAsDefault) {
  General(110, 110);
  // Enter, then Enter on the preset.
  Keys("D\r\r\rM\r");
  ResetMenu(ctx);
  EXPECT_TRUE(Shown("Number of messages to displace?  [ENTER] for -5: ")) << shown;
  EXPECT_EQ(Conf(1).LastRead, 105);

  // No offset makes the default 0. The pointer stays at the 105 that the first half left.
  ctx.control.JoinOffset = 0;
  shown.clear();
  Keys("D\r\x1b\rM\r");
  ResetMenu(ctx);
  EXPECT_TRUE(Shown("] for 0: ")) << shown;
  EXPECT_EQ(Conf(1).LastRead, 105);
}

// The pointer-file upload, with the local copy done by a stand-in for the
// command interpreter.
class PointerUploadTest : public ResetTest {
 protected:
  void SetUp() override {
    ResetTest::SetUp();
    ctx.session.UploadDir = "C:\\UPLOAD";
    std::filesystem::create_directories(Native("C:\\UPLOAD"));
    // A path of the machine running the test, not a DOS path, so it does not go through Native().
    ctx.session.ShellPath = tmp / "copy.sh";
    Interpreter("cp '" + Native("C:\\UPLOAD") + "/TESTBBS.PTR' '" + Native(ctx.session.WorkDir) +
                "/TESTBBS.PTR'");
  }
  void Interpreter(const std::string& body) {
    test::WriteFile(ctx.session.ShellPath, "#!/bin/sh\n" + body + "\n");
    // The script is started as a program, so it needs the execute permission.
    chmod(ctx.session.ShellPath.c_str(), 0755);
  }
  // A record is two words, the conference number and its last-read pointer. The length is given
  // because the bytes may contain zeros.
  static std::string Record(uint16_t a, uint16_t b) {
    uint8_t r[4];
    PutWord(r, 0, a);
    PutWord(r, 2, b);
    return std::string(reinterpret_cast<char*>(r), 4);
  }
  void Offer(const std::string& bytes) { test::WriteFile(Native("C:\\UPLOAD\\TESTBBS.PTR"), bytes); }
};

TEST_F(PointerUploadTest, PointersComeFromTheFile) {
  General(110, 110);
  // Starts at 1, so that the file's 0 for conference 9 makes a visible change.
  Conf(9).LastRead = Conf(9).NewLastRead = 1;
  // Unknown conference 77, the unjoined 2 and the skipped 4 change
  // nothing; 1's pointer is kept within its range; a torn last record and
  // whatever follows the last conference of the table are not read.
  Offer(Record(8192, 8192) + Record(77, 5) + Record(2, 3) + Record(1, 250) + Record(4, 1) +
        Record(9, 0) + Record(1, 104) + std::string("\x01\x00", 2));
  ctx.terminal.TypeAhead = "U F";
  ResetMenu(ctx);
  // 250 is held to High 120. The later record for conference 1 stands behind that of the last
  // conference; had it been read, the result would be 104.
  EXPECT_EQ(Conf(1).LastRead, 120) << shown;
  EXPECT_EQ(HostRecord(1).LastRead, 120);
  EXPECT_EQ(Conf(9).LastRead, 0);
  EXPECT_EQ(HostRecord(9).LastRead, 0);
  EXPECT_TRUE(Shown("    4  LO/Quiet  Area skipped"));
  ExpectOthersKept();
  // U leaves the menu: the F after it is still waiting.
  EXPECT_EQ(ctx.terminal.TypeAhead, " F");
}

TEST_F(PointerUploadTest, AFileWithoutTheLeadingRecordIsRefused) {
  General(110, 110);
  // One file has its leading record in second place, the other is a single byte, too short for any
  // record.
  for (const std::string& bytes : {Record(1, 104) + Record(8192, 8192), std::string("\x00", 1)}) {
    Offer(bytes);
    shown.clear();
    ctx.terminal.TypeAhead = "U";
    ResetMenu(ctx);
    EXPECT_TRUE(Shown("Received invalid .PTR file")) << shown;
    EXPECT_EQ(Conf(1).LastRead, 110);
  }
  EXPECT_NE(Log().find("Invalid [TESTBBS.PTR] file"), std::string::npos) << Log();
}

TEST_F(PointerUploadTest, AFailedTransferStaysInTheMenu) {
  General(110, 110);
  // A file left from before does not count: the receive deletes it first.
  test::WriteFile(Native(ctx.session.WorkDir + "\\TESTBBS.PTR"), Record(8192, 8192) + Record(1, 101));
  // Reports success but copies nothing, so the missing file alone must count as the failure.
  Interpreter("exit 0");
  ctx.terminal.TypeAhead = "U L M";
  ResetMenu(ctx);
  EXPECT_TRUE(Shown("WARNING: TESTBBS.PTR file upload failed")) << shown;
  EXPECT_EQ(Conf(1).LastRead, 120) << "L ran after the failed upload";
  EXPECT_EQ(Log().find("executing"), std::string::npos) << "not logged in a local logon";

  // Online, the protocol's failure is logged.
  ctx.session.LocalSession = false;
  ctx.session.ZmodemPath = ctx.session.ShellPath;
  ctx.control.Protocol = 'Z';
  // Rewrites the script that both paths point to, so the protocol now ends with code 3.
  Interpreter("exit 3");
  shown.clear();
  ctx.terminal.TypeAhead = "U M";
  ResetMenu(ctx);
  EXPECT_TRUE(Shown("WARNING: TESTBBS.PTR file upload failed")) << shown;
  EXPECT_NE(Log().find("Error [3] executing [ZMODEM]"), std::string::npos) << Log();
}

}  // namespace
}  // namespace kavel
