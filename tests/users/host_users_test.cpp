/*
 * Checks how the door hashes, finds, decodes and rewrites the host's user records. A name's hash
 * starts a probe through USER.IDX, and a matching slot leads to a record in USER.CTL, whose own
 * name must agree before it is accepted. GetHostUser leaves the record and its number in the
 * context, and PutHostUser writes back from there, so a successful lookup has to come first.
 * FindHostUserIn makes the same kind of search without a context, and returns a missing file as an
 * error where GetHostUser ends the door.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "door/data/host_user.h"
#include "door/records/text_helpers.h"
#include "tests/users/users_board.h"

namespace kavel::test {
namespace {

TEST(NameHashTest, IsCrc16XmodemOfTheBytesGiven) {
  struct Case {
    std::string name;
    uint16_t hash;
  } cases[] = {
      {"123456789", 0x31C3},  // the algorithm's check value
      {"", 0x0000},
      {"A", 0x58E5},
  };
  for (const Case& c : cases) EXPECT_EQ(NameHash(c.name), c.hash) << c.name;
  // Against the fixture's independent copy, with bytes above 7Fh too.
  for (std::string name : {"JOHN DOE", "SYSOP", "\x8E\x99RN \x9A"})
    EXPECT_EQ(NameHash(name), fixture::Crc16(name)) << name;
  // The hash itself does not fold case, so a caller has to upper-case the name first or the lookup
  // probes for another key.
  EXPECT_NE(NameHash("john doe"), NameHash("JOHN DOE"));
}

TEST(HostUserRecordTest, DecodesEveryFieldAndWritesBackUntouchedBytes) {
  fixture::User u = MakeUser("John Doe", 'M');
  u.InfoText = "Springfield";
  // The numbers all differ, so two fields read from each other's offsets would show up below.
  u.NetmailCredits = 7;
  u.NetmailUsed = 3;
  u.KbTotal = 4000;
  u.FilesTotal = 12;
  u.Stamp = 0x2A5B3C4D;
  u.Number = 321;
  u.BankCredits = 15;
  u.KbToday = 120;
  u.BankDeposits = 9;
  u.BankWithdrawals = 4;
  std::string bytes = fixture::EncodeHostUser(u);
  // Bytes the door does not use must survive a write-back.
  for (size_t off : {0u, 40u, 68u, 110u, 140u, 160u}) bytes[off] = '\x5A';

  HostUser h;
  DecodeHostUser(reinterpret_cast<const uint8_t*>(bytes.data()), h);
  EXPECT_EQ(h.Name, "John Doe");
  EXPECT_EQ(h.InfoText, "Springfield");
  EXPECT_EQ(h.Class, 'M');
  EXPECT_EQ(h.NetmailCredits, 7);
  EXPECT_EQ(h.NetmailUsed, 3);
  EXPECT_EQ(h.KbTotal, 4000);
  EXPECT_EQ(h.FilesTotal, 12);
  EXPECT_EQ(h.UserStamp, 0x2A5B3C4Du);
  EXPECT_EQ(h.UserNumber, 321);
  EXPECT_EQ(h.BankCredits, 15);
  EXPECT_EQ(h.KbToday, 120);
  EXPECT_EQ(h.BankDeposits, 9);
  EXPECT_EQ(h.BankWithdrawals, 4);

  uint8_t out[HostUserSize];
  // EncodeHostUser is given no original buffer, so the bytes outside the decoded fields must have
  // travelled inside h.
  EncodeHostUser(h, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), HostUserSize), bytes);

  h.KbToday = 300;
  EncodeHostUser(h, out);
  std::string changed(reinterpret_cast<char*>(out), HostUserSize);
  // Only bytes 170 and 171 may differ. They hold KbToday with the low byte first: 300 is stored as
  // 44 and 1, since 44 + 256 = 300.
  for (size_t i = 0; i < HostUserSize; ++i)
    if (i != 170 && i != 171) { EXPECT_EQ(changed[i], bytes[i]) << "offset " << i; }
  EXPECT_EQ(static_cast<uint8_t>(changed[170]) | static_cast<uint8_t>(changed[171]) << 8, 300);
}

TEST(HostUserRecordTest, NameFillingItsFieldGivesThirtyCharactersAndSurvives) {
  std::string bytes = fixture::EncodeHostUser(MakeUser("x"));
  std::string full(31, 'N');  // no NUL in the field at all
  // The name field covers bytes 1 to 31. Decoding yields at most 30 characters, yet the last byte
  // must still be there after a write-back.
  bytes.replace(1, 31, full);
  HostUser h;
  DecodeHostUser(reinterpret_cast<const uint8_t*>(bytes.data()), h);
  EXPECT_EQ(h.Name, std::string(30, 'N'));
  uint8_t out[HostUserSize];
  EncodeHostUser(h, out);
  EXPECT_EQ(out[31], 'N');
}

class GetHostUserTest : public ::testing::Test {
 protected:
  UsersBoard board;
};

TEST_F(GetHostUserTest, FindsByHashVerifiesNameAndHonoursRemovedSlots) {
  // The colliding name is indexed first, so John Doe's probe meets its slot
  // (same key, other name) before his own.
  std::string twin = fixture::CollidingName("John Doe");
  std::vector<fixture::User> users = {MakeUser(twin), MakeUser("John Doe", 'M'),
                                      MakeUser("Ann Lee"), MakeUser("Old Timer")};
  // The record stays in USER.CTL and only its index slot is marked, so the lookup must fail
  // although the name could be found by reading the file through.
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
    // The context is emptied before each case, so a user left from the previous lookup cannot make
    // a check pass.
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
  // Three slots for three users leave no empty slot to end a probe. A search for an unknown name
  // must stop after one full round, while a stored name is still found.
  board.WriteUsers(users, 3);
  EXPECT_FALSE(GetHostUser(board.ctx, "NOBODY HERE"));
  EXPECT_TRUE(GetHostUser(board.ctx, "CY YOUNG"));
}

TEST_F(GetHostUserTest, IndexWithoutSlotsHoldsNobody) {
  std::vector<fixture::User> users = {MakeUser("Ann Lee")};
  board.WriteUsers(users);
  // The index has no slots at all, so the lookup has to answer before it tries to turn the hash
  // into a slot position.
  board.Write("GT\\USER.IDX", std::string(6, '\0'));
  EXPECT_FALSE(GetHostUser(board.ctx, "ANN LEE"));
}

TEST_F(GetHostUserTest, SlotPointingPastTheUserFileIsNotVerified) {
  std::vector<fixture::User> users = {MakeUser("Ann Lee")};
  board.WriteUsers(users, 503, [](fixture::HashIndex& index) {
    // A stale slot for Ann Lee ahead of her real one, naming record 40.
    uint16_t key = fixture::UserNameHash("Ann Lee");
    auto path = index.ProbePath(key);
    // The real slot is copied to the second place on the probe path before the first is changed,
    // otherwise its record number would be lost. The probe then meets record 40, which a file with
    // one user does not have, and must go on to record 1.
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
  // Both files are now gone and the error names USER.CTL, which shows that it is opened before the
  // index.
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
  // The record to overwrite is the one GetHostUser noted in the context, so no name is passed
  // here.
  PutHostUser(board.ctx);

  users[1].KbTotal += 25;
  users[1].NetmailCredits = 2;
  std::string expected = before;
  // One record's space precedes the first user, so record 2 starts at twice the record size.
  // Comparing the whole file also proves that the neighbours were left alone.
  expected.replace(2 * HostUserSize, HostUserSize, fixture::EncodeHostUser(users[1]));
  EXPECT_EQ(board.UserCtl(), expected);
}

TEST_F(GetHostUserTest, ToolLookUpUsesTheNameUnchangedAndReportsMissingFiles) {
  std::string longName = "Maximilian Bartholomew Smithers";  // 31 characters
  // The user is stored under the first 30 characters only. The full name of 31 is still found
  // below, so the lookup cannot insist on the last character.
  std::vector<fixture::User> users = {MakeUser("Ann Lee"), MakeUser(longName.substr(0, 30))};
  board.WriteUsers(users);
  std::string dir = "C:\\GT";
  HostUser u;

  HostUserLookup r = FindHostUserIn(dir, "ANN LEE", u);
  EXPECT_EQ(r.Error, 0);
  EXPECT_TRUE(r.Found);
  EXPECT_EQ(r.Record, 1u);
  EXPECT_EQ(u.UserStamp, users[0].Stamp);

  // Unlike GetHostUser, this lookup does not upper-case the name, so its caller must do that.
  EXPECT_FALSE(FindHostUserIn(dir, "Ann Lee", u).Found);
  EXPECT_TRUE(FindHostUserIn(dir, UpperText(longName), u).Found);
  // The directory may be given as a native path as well as in DOS form.
  EXPECT_TRUE(FindHostUserIn(board.Native("GT"), "ANN LEE", u).Found);

  std::remove(board.Native("GT\\USER.CTL").c_str());
  // A missing file comes back as error 2 with its DOS path, and Found is false although the same
  // name was found earlier.
  r = FindHostUserIn(dir, "ANN LEE", u);
  EXPECT_EQ(r.Error, 2);
  EXPECT_EQ(r.FailedFile, "C:\\GT\\USER.CTL");
  EXPECT_FALSE(r.Found);
}

}  // namespace
}  // namespace kavel::test
