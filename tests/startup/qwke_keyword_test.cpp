// The KAVEL.CNF keyword QE: YES turns QWKE on, anything else leaves it off.
#include <gtest/gtest.h>

#include <string>

#include "door/core/door_config.h"
#include "door/startup/door_config_file.h"
#include "tests/support/test_board.h"

namespace kavel::test {
namespace {

TEST(QwkeKeyword, OnlyYesTurnsItOn) {
  struct Case {
    const char* text;
    bool on;
  };
  const Case cases[] = {
      {"ID=MYBBS\r\n", false},
      {"QE=YES\r\n", true},
      {"qe=yes   <- readers get long names\r\n", true},
      {"QE=YES\t \r\n", true},
      {"QE=NO\r\n", false},
      {"QE=\r\n", false},
      {"QE=Y\r\n", false},
      {"QE=YESS\r\n", false},
      {"QE= YES\r\n", false},
      {"QE=YES\r\nQE=NO\r\n", false},  // the later line wins
      {"QE=NO\r\nQE=YES\r\n", true},
      {";QE=YES\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestBoard board;
    board.Write("GT\\KAVEL.CNF", c.text);
    ReadDoorConfig(board.ctx);
    EXPECT_EQ(board.ctx.config.Qwke, c.on);
  }
}

}  // namespace
}  // namespace kavel::test
