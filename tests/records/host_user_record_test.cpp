// The host's USER.CTL record and the name hash of its index.
#include <gtest/gtest.h>

#include <string>

#include "door/records/host_user_record.h"
#include "fixtures/lib/records.h"
#include "tests/support/host_user_files.h"

namespace kavel::test {
namespace {

// Hash values worked out from the CRC's definition (polynomial 1021h,
// start 0, most significant bit first, no reflection, no final XOR), not
// by the door's code or the fixture's.
TEST(NameHashTest, IsCrc16XmodemOfTheBytesGiven) {
  struct Case {
    std::string name;
    uint16_t hash;
  } cases[] = {
      {"123456789", 0x31C3},  // the algorithm's check value
      {"", 0x0000},
      {"A", 0x58E5},
      {"JOHN DOE", 0x7A8B},
      {"SYSOP", 0x3D35},
      {"\x8E\x99RN \x9A", 0x609F},  // bytes above 7Fh as they are
  };
  for (const Case& c : cases) EXPECT_EQ(NameHash(c.name), c.hash) << c.name;
  EXPECT_NE(NameHash("john doe"), NameHash("JOHN DOE"));
}

TEST(HostUserRecordTest, DecodesEveryFieldAndWritesBackUntouchedBytes) {
  fixture::User u = MakeUser("John Doe", 'M');
  u.InfoText = "Springfield";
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
  EncodeHostUser(h, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), HostUserSize), bytes);

  h.KbToday = 300;
  EncodeHostUser(h, out);
  std::string changed(reinterpret_cast<char*>(out), HostUserSize);
  for (size_t i = 0; i < HostUserSize; ++i) {
    if (i != 170 && i != 171) {
      EXPECT_EQ(changed[i], bytes[i]) << "offset " << i;
    }
  }
  EXPECT_EQ(static_cast<uint8_t>(changed[170]) | static_cast<uint8_t>(changed[171]) << 8, 300);
}

TEST(HostUserRecordTest, NameFillingItsFieldGivesThirtyCharactersAndSurvives) {
  std::string bytes = fixture::EncodeHostUser(MakeUser("x"));
  std::string full(31, 'N');  // no NUL in the field at all
  bytes.replace(1, 31, full);
  HostUser h;
  DecodeHostUser(reinterpret_cast<const uint8_t*>(bytes.data()), h);
  EXPECT_EQ(h.Name, std::string(30, 'N'));
  uint8_t out[HostUserSize];
  EncodeHostUser(h, out);
  EXPECT_EQ(out[31], 'N');
}

}  // namespace
}  // namespace kavel::test
