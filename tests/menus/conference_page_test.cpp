// A conference picked by number on a page of the selection menu.
#include <gtest/gtest.h>

#include <string>

#include "door/data/conference_table.h"
#include "door/menus/conference_page.h"
#include "tests/support/test_board.h"

namespace kavel::test {
namespace {

// Page picks: a selection of every other conference of 1..80 (40 entries),
// so a page holds 30 of them.
class PickOnPageTest : public ::testing::Test {
 protected:
  TestBoard board;
  Context& ctx = board.ctx;

  void SetUp() override {
    uint16_t position = 0;
    for (uint16_t n = 1; n <= 80; ++n) {
      Conference* c = board.AddOnDisk(n, "Conf " + std::to_string(n));
      ASSERT_NE(c, nullptr);
      c->ListPosition = n % 2 == 1 ? position++ : NoConference;
    }
  }
};

TEST_F(PickOnPageTest, RefusesWithTheReason) {
  struct Case {
    uint16_t number, first;
    const char* message;  // empty: picked
  };
  // First page: conferences 1, 3 .. 59; second page: 61 .. 79.
  for (const Case& k : {
           Case{81, 1, "SORRY: Conference (81) does not exist"},
           Case{4, 1, "SORRY: Conference (4) Conf 4 is not in this selected group"},
           Case{61, 1, "SORRY: Conference (61) Conf 61 is not on screen"},
           Case{59, 61, "SORRY: Conference (59) Conf 59 is not on screen"},
           Case{1, 1, ""},
           Case{59, 1, ""},
           Case{79, 61, ""},  // a short last page has no upper bound
       }) {
    SCOPED_TRACE(k.number);
    board.shown.clear();
    Conference* picked = PickOnPage(ctx, k.number, FindConference(ctx, k.first));
    if (*k.message) {
      EXPECT_EQ(picked, nullptr);
      EXPECT_NE(board.shown.find(k.message), std::string::npos) << board.shown;
    } else {
      ASSERT_NE(picked, nullptr);
      EXPECT_EQ(picked->Number, k.number);
      EXPECT_EQ(board.shown.find("SORRY"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kavel::test
