// The front end's two small files: the password hashes and the recent
// logon failures.
#include <gtest/gtest.h>

#include "door/records/caller_passwords.h"
#include "door/records/logon_failures.h"

namespace kavel {
namespace {

TEST(CallerPasswordsTest, LinesAreFoundByNameAndReplacedAlone) {
  std::string text = "RITA VANCE\t$argon2id$rita\n# a remark the sysop left\nJOHN DOE\t$argon2id$old\n";
  EXPECT_EQ(FindPasswordHash(text, "john doe"), "$argon2id$old");
  EXPECT_FALSE(FindPasswordHash(text, "JOHN"));
  EXPECT_FALSE(FindPasswordHash("JOHN DOE\t\n", "JOHN DOE"));  // no hash, no password

  text = WithPasswordHash(text, "John Doe", "$argon2id$new");
  EXPECT_EQ(text, "RITA VANCE\t$argon2id$rita\n# a remark the sysop left\nJOHN DOE\t$argon2id$new\n");
  EXPECT_TRUE(WithoutPasswordHash(text, "RITA VANCE"));
  EXPECT_FALSE(WithoutPasswordHash(text, "RITA VANCE"));
  EXPECT_EQ(text, "# a remark the sysop left\nJOHN DOE\t$argon2id$new\n");
}

TEST(LogonFailuresTest, CountsWithinTheWindowAndKeepsABoundedTail) {
  LogonFailures f;
  for (int64_t t : {100, 200, 300, 400}) f.Add(FailureKey::Name, "JOHN DOE", t, 0, 3);
  f.Add(FailureKey::Address, "192.0.2.7", 350, 0, 3);
  EXPECT_EQ(f.CountSince(FailureKey::Name, "JOHN DOE", 0), 3u);  // the oldest went
  EXPECT_EQ(f.CountSince(FailureKey::Name, "JOHN DOE", 250), 2u);
  EXPECT_EQ(f.CountSince(FailureKey::Address, "JOHN DOE", 0), 0u);  // kinds apart
  EXPECT_EQ(f.CountSince(FailureKey::Address, "192.0.2.7", 0), 1u);

  // Read back as written, restarts in between.
  LogonFailures again = LogonFailures::Parse(f.Text());
  EXPECT_EQ(again.Text(), f.Text());
  EXPECT_EQ(again.CountSince(FailureKey::Name, "JOHN DOE", 250), 2u);

  again.Prune(360);
  EXPECT_EQ(again.CountSince(FailureKey::Address, "192.0.2.7", 0), 0u);
  EXPECT_EQ(again.Text(), "N JOHN DOE\t400\n");
  again.Clear(FailureKey::Name, "JOHN DOE");
  EXPECT_EQ(again.Text(), "");
}

TEST(LogonFailuresTest, DamagedLinesAndUnusableKeysAreDropped) {
  const LogonFailures f = LogonFailures::Parse(
      "N JOHN DOE\t300 100 200\n"  // out of order: sorted
      "X ODD\t100\n"                 // unknown kind
      "A 192.0.2.7\n"                // no times
      "A 192.0.2.8\tabc\n"           // times that are not numbers
      "N\t100\n");
  EXPECT_EQ(f.Text(), "N JOHN DOE\t100 200 300\n");
  LogonFailures g;
  g.Add(FailureKey::Name, "A\tB", 1, 0, 5);
  g.Add(FailureKey::Name, "", 1, 0, 5);
  EXPECT_EQ(g.Text(), "");
}

}  // namespace
}  // namespace kavel
