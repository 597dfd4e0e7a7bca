// GTUSER1: the tools' look-up of a user in the host's USER.IDX and USER.CTL.
#include "tools/gtuser1/gtuser1.h"

#include <gtest/gtest.h>

#include "tests/tools/tools_board.h"
#include "tools/gtuser1/tool_exit.h"

namespace kavel::test {
namespace {

TEST(GtUser1, FindsByExactNameAndKeepsTheRecord) {
  ToolsBoard board;
  std::vector<fixture::User> users{HostUser("ANN LEE", 4711), HostUser("BOB STONE", 815)};
  board.WriteHostUsers(users);
  GtUser1 unit;
  ASSERT_TRUE(FindHostUser(unit, "BOB STONE"));
  EXPECT_EQ(unit.FoundUser.UserStamp, 815u);
  EXPECT_EQ(unit.FoundUser.Name, "BOB STONE");
  ASSERT_TRUE(FindHostUser(unit, "ANN LEE"));
  EXPECT_EQ(unit.FoundUser.UserStamp, 4711u);
  EXPECT_FALSE(FindHostUser(unit, "CAROL KING"));
}

TEST(GtUser1, NameIsUsedUnchanged) {
  ToolsBoard board;
  // The host spells it in mixed case; the key of the index is the
  // upper-case hash, so only the upper-case name finds it.
  std::vector<fixture::User> users{HostUser("Ann Lee")};
  board.WriteHostUsers(users);
  GtUser1 unit;
  EXPECT_TRUE(FindHostUser(unit, "ANN LEE"));
  EXPECT_FALSE(FindHostUser(unit, "Ann Lee"));
  EXPECT_FALSE(FindHostUser(unit, "ann lee"));
}

TEST(GtUser1, LongNameIsSoughtByItsFirstThirtyCharacters) {
  ToolsBoard board;
  const std::string thirty = "ABCDEFGHIJ KLMNOPQRST UVWXYZ01";
  ASSERT_EQ(thirty.size(), 30u);
  std::vector<fixture::User> users{HostUser(thirty, 99)};
  board.WriteHostUsers(users);
  GtUser1 unit;
  ASSERT_TRUE(FindHostUser(unit, thirty + "23456"));
  EXPECT_EQ(unit.FoundUser.UserStamp, 99u);
}

TEST(GtUser1, RemovedSlotIsNotFound) {
  ToolsBoard board;
  std::vector<fixture::User> users{HostUser("ANN LEE")};
  users[0].IndexRemoved = true;
  board.WriteHostUsers(users);
  GtUser1 unit;
  EXPECT_FALSE(FindHostUser(unit, "ANN LEE"));
}

TEST(GtUser1, FullIndexWithoutTheNameEndsAfterOneCircuit) {
  ToolsBoard board;
  // Three slots, all taken by other users: the probe must come back to
  // its start and give up.
  std::vector<fixture::User> users{HostUser("ANN LEE"), HostUser("BOB STONE"), HostUser("CAROL KING")};
  board.WriteHostUsers(users, 3);
  GtUser1 unit;
  EXPECT_FALSE(FindHostUser(unit, "DAVE BROWN"));
  EXPECT_TRUE(FindHostUser(unit, "CAROL KING"));
}

TEST(GtUser1, MissingFileEndsTheToolWithErrorOne) {
  for (const char* missing : {"USER.IDX", "USER.CTL"}) {
    SCOPED_TRACE(missing);
    ToolsBoard board;
    std::vector<fixture::User> users{HostUser("ANN LEE")};
    board.WriteHostUsers(users);
    std::filesystem::remove(board.Path(missing));
    GtUser1 unit;
    try {
      FindHostUser(unit, "ANN LEE");
      ADD_FAILURE() << "no error";
    } catch (const ToolExit& e) {
      EXPECT_EQ(e.code, 1);
      EXPECT_EQ(e.message, "\n\n[GTUSER1]: 1 - Cannot open file: " + std::string(missing) + "\n");
    }
  }
}

TEST(GtUser1, ErrorTexts) {
  EXPECT_EQ(UnitErrorText("X.CTL", 2), "\n\n[GTUSER1]: 2 - Cannot create file: X.CTL\n");
  EXPECT_EQ(UnitErrorText("X.CTL", 3), "\n\n[GTUSER1]: 3 - Unable to rename: X.CTL\n");
  EXPECT_EQ(UnitErrorText("X", 4), "\n\n[GTUSER1]: 4 - Unimplemented: X\n");
  EXPECT_EQ(UnitErrorText("X", 9), "\n\n[GTUSER1]: 9 - Unspecified [GTUSER1] error! X\n");
}

}  // namespace
}  // namespace kavel::test
