// Lines and Ctrl-Z across the pieces a text file is read in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/quiet_context.h"

namespace kavel {
namespace {

TEST(TextReadChunk, LinesAndCtrlZAcrossReadPieces) {
  test::MappedDrive drive;
  test::QuietContext door;
  const std::string longLine(TextReadChunk + 100, 'x');
  // The CR of this line ends the second piece, its LF begins the third.
  const std::string split(TextReadChunk - 100 - 2 - 1, 'y');
  const std::string last = "last";
  // A stray Ctrl-Z is a character; the one closing the file is not.
  std::string text = longLine + "\r\n" + split + "\r\n" + last + "\x1A" + "after Ctrl-Z\r\n\x1A";
  ASSERT_EQ((longLine + "\r\n" + split + "\r").size(), 2 * TextReadChunk);
  test::WriteFile(drive / "T.TXT", text);

  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTextLines(door.ctx, "X:\\T.TXT", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{longLine, split, last + "\x1A" + "after Ctrl-Z"}));
}

}  // namespace
}  // namespace kavel
