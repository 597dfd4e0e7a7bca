/*
 * Exercises the code behind three board files: class lines in the password file, the net number in
 * the schedule file and a node's record in the PID file. A test writes the input on a UsersBoard,
 * runs a door function on that board's Context, then compares the fields it filled or the bytes it
 * left. The table-driven password tests share one Context between rows, so a row first puts back
 * the fields ReadPasswords builds on; the schedule rows take a new board instead.
 */
#include <gtest/gtest.h>

#include "door/data/node_activity.h"
#include "door/data/passwords.h"
#include "door/data/schedule.h"
#include "platform/dos.h"
#include "tests/data/users_board.h"

namespace kavel::test {
namespace {

class PasswordsTest : public ::testing::Test {
 protected:
  UsersBoard board;
  Context& ctx = board.ctx;

  void Passwords(const std::string& text) { board.Write("GT\\GTPASSWD.BBS", text); }
};

// The allowance is the class limit less the kilobytes already taken today, stopping at 0: with a
// limit of 500, 120 gives 380, and 600 gives 0 where an unsigned subtraction would wrap.
TEST_F(PasswordsTest, DownloadLimitIsWhatIsLeftOfTheClassLimitToday) {
  struct Case {
    uint16_t kbToday;
    uint16_t allowance;
  } cases[] = {{0, 500}, {120, 380}, {499, 1}, {500, 0}, {600, 0}};
  Passwords("M  [60,0/500,10] CLASS FA\r\n");
  for (const Case& c : cases) {
    ctx.board = BoardState{};
    ctx.hostUser.KbToday = c.kbToday;
    ReadPasswords(ctx);
    EXPECT_EQ(ctx.board.DownloadAllowanceK, c.allowance) << "KbToday " << c.kbToday;
  }
}

// The caller's class here is M, so a B line is passed over, and 65535 stands for no limit. Codes
// and limit are settled separately: in the two-line row FA comes from the first line and stays,
// while the limit goes from 100 to 200.
TEST_F(PasswordsTest, ClassLineForms) {
  struct Case {
    std::string file;
    std::string authorities;  // Authorities afterwards (none from the drop file)
    uint16_t allowance;
  } cases[] = {
      {"M  [60,0/500,10] CLASS SY FA\r\n", "SY FA", 500},
      {"M\t[60,0/500,10]\tclass\tRC\r\n", "RC", 500},       // tabs and lower case
      {"MX [60,0/250,10] CLASS NB\r\n", "NB", 250},        // three-character prefix
      {"M  CLASS DX\r\n", "DX", 65535},                    // no bracketed item
      {"M  [60,0,10] CLASS FR\r\n", "FR", 65535},          // item without a limit
      {"M  [60,0/300,10] CLASS\r\n", "", 300},             // CLASS ending the line
      {"M  [60,0/500,10] GROUP SY\r\n", "", 65535},        // not a CLASS line
      {"B  [60,0/500,10] CLASS SY\r\n", "", 65535},        // another class
      {"M \r\n", "", 65535},                               // too short
      // The codes come from the first matching line, the limit from the last.
      {"M  [1,0/100,1] CLASS FA\r\nM  [1,0/200,1] CLASS FR\r\n", "FA", 200},
  };
  for (const Case& c : cases) {
    ctx.board = BoardState{};
    // Codes left from the row before would count as given by the drop file and keep the line's own
    // codes out.
    ctx.session.Authorities.clear();
    ctx.hostUser.KbToday = 0;
    Passwords(c.file);
    ReadPasswords(ctx);
    EXPECT_EQ(ctx.session.Authorities, c.authorities) << c.file;
    EXPECT_EQ(ctx.board.DownloadAllowanceK, c.allowance) << c.file;
  }
}

// Codes already present win over the class line, so SY is not added and the caller is no sysop,
// but the limit of 500 on the same line still applies.
TEST_F(PasswordsTest, DropFileAuthoritiesAreKept) {
  ctx.session.Authorities = "MB";
  Passwords("M  [60,0/500,10] CLASS SY\r\n");
  ReadPasswords(ctx);
  EXPECT_EQ(ctx.session.Authorities, "MB");
  EXPECT_FALSE(ctx.board.IsSysop);
  EXPECT_TRUE(ctx.board.MailboxesAllowed);
  EXPECT_EQ(ctx.board.DownloadAllowanceK, 500);
}

TEST_F(PasswordsTest, AuthorityCodesSetTheDoorsValues) {
  struct Case {
    std::string codes;
    bool sysop;
    uint8_t rights;
    bool chargeAll, bulletins, mailboxes;
  } cases[] = {
      {"", false, 0, false, true, false},
      {"SY", true, 7, false, true, true},
      {"FA DX", false, NetmailFileAttach | NetmailDirect, false, true, false},
      {"FR", false, NetmailFileRequest, false, true, false},
      {"RC NB MB", false, 0, true, false, true},
      {"XXSYXX", true, 7, false, true, true},  // anywhere in the text
  };
  // An empty password file supplies no codes, so the ones put in the session are what
  // ReadPasswords turns into board values.
  Passwords("");
  for (const Case& c : cases) {
    ctx.board = BoardState{};
    ctx.session.Authorities = c.codes;
    ReadPasswords(ctx);
    EXPECT_EQ(ctx.board.IsSysop, c.sysop) << c.codes;
    EXPECT_EQ(ctx.board.NetmailRights, c.rights) << c.codes;
    EXPECT_EQ(ctx.board.ChargeAllNetmail, c.chargeAll) << c.codes;
    EXPECT_EQ(ctx.board.BulletinScan, c.bulletins) << c.codes;
    EXPECT_EQ(ctx.board.MailboxesAllowed, c.mailboxes) << c.codes;
  }
}

TEST_F(PasswordsTest, FileIsFoundInTheTextDirectoryOrTheDoorEnds) {
  ctx.session.Host.TextDir = "C:\\TEXT";
  board.Write("TEXT\\GTPASSWD.BBS", "M  CLASS FA\r\n");
  ReadPasswords(ctx);
  EXPECT_EQ(ctx.session.Authorities, "FA");

  std::remove(board.Native("TEXT\\GTPASSWD.BBS").c_str());
  ExpectFatal(board, [&] { ReadPasswords(ctx); }, "Cannot find file [GTPASSWD.BBS]");
}

// The key is matched in either case and blanks before the number are skipped, so "net=  250" gives
// 250 and the later NET=100 changes nothing.
TEST(ScheduleTest, OwnNetIsTheFirstNetLine) {
  struct Case {
    std::string file;
    uint16_t net;
  } cases[] = {
      {"TIME=0000\r\nnet=  250\r\nNET=100\r\n", 250},
      {"NETWORK=5\r\nNET=7\r\n", 7},  // "NETW" is not "NET="
      {"TIME=0000\r\n", 0},
  };
  for (const Case& c : cases) {
    UsersBoard board;
    board.Write("GT\\SCHEDULE.BBS", c.file);
    ReadSchedule(board.ctx);
    EXPECT_EQ(board.ctx.board.OwnNet, c.net) << c.file;
  }
  // Without a schedule file the net stays 0 and the door goes on, unlike a missing password file,
  // which ends it.
  UsersBoard none;
  ReadSchedule(none.ctx);
  EXPECT_EQ(none.ctx.board.OwnNet, 0);
}

class NodeActivityTest : public ::testing::Test {
 protected:
  UsersBoard board;
  Context& ctx = board.ctx;

  void SetUp() override {
    ctx.session.Host.MultiNode = true;
    ctx.session.Host.NodeNumber = 2;
  }
  // The other three records have status 2 whatever the argument, so a search by status alone would
  // pick a wrong record and show up in the comparison.
  void WritePids(uint16_t node2Status) {
    std::string file;
    for (uint16_t n = 0; n < 4; ++n) {
      fixture::PidRecord p;
      p.Node = n;
      p.Status = n == 2 ? node2Status : 2;
      p.Program = "GT";
      p.Activity = "WAITING FOR CALLER NUMBER " + std::to_string(n);
      file += fixture::EncodePidRecord(p);
    }
    board.Write("GT\\PID_FILE.BBS", file);
  }
  std::string Pids() const { return ReadFile(board.Native("GT\\PID_FILE.BBS")); }
};

TEST_F(NodeActivityTest, WritesProgramAndActivityIntoTheNodesActiveRecord) {
  WritePids(2);
  const std::string before = Pids();
  SetNodeActivity(ctx, "DOWNLOAD");
  std::string expected = before;
  fixture::PidRecord p;
  p.Status = 2;
  p.Program = "KAVEL";
  p.Activity = "DOWNLOAD";
  // The node number is the record's position: node 2 starts at twice the record size. Comparing
  // the whole file also shows that the neighbours were not touched.
  expected.replace(2 * fixture::PidRecordSize, fixture::PidRecordSize, fixture::EncodePidRecord(p));
  EXPECT_EQ(Pids(), expected);
}

// Each step takes away one condition for writing: the active status, a multi-node board, a record
// inside the file, the file itself.
TEST_F(NodeActivityTest, LeavesTheFileAloneWhenNotOurs) {
  WritePids(1);
  std::string before = Pids();
  SetNodeActivity(ctx, "DOWNLOAD");
  EXPECT_EQ(Pids(), before);  // the node's status is not 2

  WritePids(2);
  before = Pids();
  ctx.session.Host.MultiNode = false;
  SetNodeActivity(ctx, "DOWNLOAD");
  EXPECT_EQ(Pids(), before);  // single node board

  ctx.session.Host.MultiNode = true;
  ctx.session.Host.NodeNumber = 9;  // beyond the file
  SetNodeActivity(ctx, "DOWNLOAD");
  EXPECT_EQ(Pids(), before);

  std::remove(board.Native("GT\\PID_FILE.BBS").c_str());
  SetNodeActivity(ctx, "DOWNLOAD");
  EXPECT_FALSE(dos::FileExists("C:\\GT\\PID_FILE.BBS"));
}

}  // namespace
}  // namespace kavel::test
