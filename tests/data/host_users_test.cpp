/*
 * Checks how a user is found by name through the hash index USER.IDX and the records of USER.CTL.
 * GetHostUser leaves the record in ctx.hostUser and its number in ctx.board.HostUserRecord, and
 * PutHostUser writes that same record back, so a successful get has to come first. FindHostUserIn
 * does the look-up for a plain directory and returns errors in its result, where GetHostUser ends
 * in a fatal error.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "door/data/host_users.h"
#include "door/records/text_helpers.h"
#include "tests/data/users_board.h"

namespace kavel::test {
namespace {

class GetHostUserTest : public ::testing::Test {
 protected:
  UsersBoard board;
};

TEST_F(GetHostUserTest, FindsByHashVerifiesNameAndHonoursRemovedSlots) {
  // The colliding name is indexed first, so John Doe's probe meets its slot
  // (same key, other name) before his own.
  std::string twin = fixture::CollidingName("John Doe");
  // Record numbers follow the order of this list from 1: the twin gets 1, John Doe 2, Ann Lee 3.
  std::vector<fixture::User> users = {MakeUser(twin), MakeUser("John Doe", 'M'),
                                      MakeUser("Ann Lee"), MakeUser("Old Timer")};
  users[3].IndexRemoved = true;
  board.WriteUsers(users);

  struct Case {
    std::string key;
    bool found;
    uint32_t record;
  } cases[] = {
      {"JOHN DOE", true, 2},
      {"john doe", true, 2},  // the key is upper-cased before hashing
      {fixture::CollidingName("John Doe"), true, 1},
      {"ANN LEE", true, 3},
      {"OLD TIMER", false, 0},  // record still in USER.CTL, slot removed
      {"NOBODY HERE", false, 0},
  };
  for (const Case& c : cases) {
    // Both outputs are cleared so that what an earlier case left behind cannot satisfy the checks.
    board.ctx.hostUser = HostUser{};
    board.ctx.board.HostUserRecord = 0;
    EXPECT_EQ(GetHostUser(board.ctx, c.key), c.found) << c.key;
    if (!c.found) continue;
    EXPECT_EQ(board.ctx.board.HostUserRecord, c.record) << c.key;
    EXPECT_EQ(board.ctx.hostUser.UserNumber, c.record) << c.key;
    EXPECT_EQ(UpperText(board.ctx.hostUser.Name), UpperText(c.key));
  }
  GetHostUser(board.ctx, "JOHN DOE");
  EXPECT_EQ(board.ctx.hostUser.Class, 'M');
}

TEST_F(GetHostUserTest, FullIndexWithoutTheNameEndsAfterOneCircuit) {
  std::vector<fixture::User> users = {MakeUser("Ann Lee"), MakeUser("Bob Ray"),
                                      MakeUser("Cy Young")};
  // Three slots for three users leave no empty slot to end a probe, so the search for a missing
  // name has to stop by itself.
  board.WriteUsers(users, 3);
  EXPECT_FALSE(GetHostUser(board.ctx, "NOBODY HERE"));
  EXPECT_TRUE(GetHostUser(board.ctx, "CY YOUNG"));
}

TEST_F(GetHostUserTest, IndexWithoutSlotsHoldsNobody) {
  std::vector<fixture::User> users = {MakeUser("Ann Lee")};
  board.WriteUsers(users);
  // Six bytes are the index's header record alone; Ann Lee is still in USER.CTL but no slot leads
  // to her.
  board.Write("GT\\USER.IDX", std::string(6, '\0'));
  EXPECT_FALSE(GetHostUser(board.ctx, "ANN LEE"));
}

TEST_F(GetHostUserTest, SlotPointingPastTheUserFileIsNotVerified) {
  std::vector<fixture::User> users = {MakeUser("Ann Lee")};
  board.WriteUsers(users, 503, [](fixture::HashIndex& index) {
    // A stale slot for Ann Lee ahead of her real one, naming record 40.
    uint16_t key = fixture::UserNameHash("Ann Lee");
    auto path = index.ProbePath(key);
    // The real slot is copied to the second place on the path before the first is changed; the
    // other order would lose record 1. The first slot keeps her key, so the probe has to reject it
    // by its record number.
    index.Slot(path[1]) = index.Slot(path[0]);
    index.Slot(path[0]).Record = 40;
  });
  EXPECT_TRUE(GetHostUser(board.ctx, "ANN LEE"));
  EXPECT_EQ(board.ctx.board.HostUserRecord, 1u);
}

TEST_F(GetHostUserTest, MissingFilesAreFatal) {
  std::vector<fixture::User> users = {MakeUser("Ann Lee")};
  board.WriteUsers(users);
  std::remove(board.Native("GT\\USER.IDX").c_str());
  ExpectFatal(board, [&] { GetHostUser(board.ctx, "ANN LEE"); },
              "I/O error [2] on file [C:\\GT\\USER.IDX]");
  // With both files gone the error names USER.CTL, so that file is opened before the index.
  std::remove(board.Native("GT\\USER.CTL").c_str());
  ExpectFatal(board, [&] { GetHostUser(board.ctx, "ANN LEE"); },
              "I/O error [2] on file [C:\\GT\\USER.CTL]");
}

TEST_F(GetHostUserTest, PutHostUserRewritesOnlyTheCallersRecord) {
  std::vector<fixture::User> users = {MakeUser("Ann Lee"), MakeUser("John Doe"),
                                      MakeUser("Bob Ray")};
  board.WriteUsers(users);
  const std::string before = board.UserCtl();
  ASSERT_TRUE(GetHostUser(board.ctx, "JOHN DOE"));
  board.ctx.hostUser.KbTotal += 25;
  board.ctx.hostUser.NetmailCredits = 2;
  PutHostUser(board.ctx);

  users[1].KbTotal += 25;
  users[1].NetmailCredits = 2;
  std::string expected = before;
  // Record 0 comes before the first user, so John Doe, user 2, starts at 2 * HostUserSize.
  expected.replace(2 * HostUserSize, HostUserSize, fixture::EncodeHostUser(users[1]));
  EXPECT_EQ(board.UserCtl(), expected);
}

TEST_F(GetHostUserTest, ToolLookUpUsesTheNameUnchangedAndReportsMissingFiles) {
  std::string longName = "Maximilian Bartholomew Smithers";  // 31 characters
  // The stored name is cut to 30 characters, yet the look-up by all 31 below must find it.
  std::vector<fixture::User> users = {MakeUser("Ann Lee"), MakeUser(longName.substr(0, 30))};
  board.WriteUsers(users);
  std::string dir = "C:\\GT";
  HostUser u;

  HostUserLookup r = FindHostUserIn(dir, "ANN LEE", u);
  EXPECT_EQ(r.Error, dos::Ok);
  EXPECT_TRUE(r.Found);
  EXPECT_EQ(r.Record, 1u);
  EXPECT_EQ(u.UserStamp, users[0].Stamp);

  // Mixed case fails here because the key is not upper-cased, unlike in GetHostUser.
  EXPECT_FALSE(FindHostUserIn(dir, "Ann Lee", u).Found);
  EXPECT_TRUE(FindHostUserIn(dir, UpperText(longName), u).Found);
  EXPECT_TRUE(FindHostUserIn(board.Native("GT"), "ANN LEE", u).Found);

  std::remove(board.Native("GT\\USER.CTL").c_str());
  r = FindHostUserIn(dir, "ANN LEE", u);
  EXPECT_EQ(r.Error, dos::FileNotFound);
  EXPECT_EQ(r.FailedFile, "C:\\GT\\USER.CTL");
  EXPECT_FALSE(r.Found);
}

}  // namespace
}  // namespace kavel::test
