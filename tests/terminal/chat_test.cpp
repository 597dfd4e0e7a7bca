#include <gtest/gtest.h>

#include "door/terminal/chat.h"
#include "door/terminal/output.h"
#include "tests/support/terminal_fixture.h"
#include "tests/terminal/socket_caller.h"

namespace kavel::test {
namespace {

class ChatTest : public TerminalTest {
 protected:
  ChatTest() { ctx.session.Prompts.EnterPrompt = "Press [ENTER] to continue"; }
  // Runs a chat with these keys, then ESC and the Enter that ends it.
  std::string Chat(const std::string& keys) {
    SocketCaller caller(ctx);
    // The x after ESC lands at the closing prompt, where it must be neither echoed nor taken as
    // the answer.
    TypeLocal(keys + "\x1bx\r");
    RunChat(ctx);
    return caller.Received();
  }
  int RowOf(std::string_view start) {
    for (int r = 0; r < MirrorRows; ++r)
      if (Row(r).compare(0, start.size(), start) == 0) return r;
    return -1;
  }
};

TEST_F(ChatTest, ShortWordIsMovedToTheNextLine) {
  // 73 letters, a space and "hello" make 79. The X does not fit, so the cursor goes back 5
  // columns, the word is erased and "helloX" starts the next row.
  std::string line = std::string(73, 'a') + " hello";
  ASSERT_EQ(line.size(), 79u);
  std::string sent = Chat(line + "X");
  EXPECT_NE(sent.find(line + "\x1b[5D\x1b[K\r\nhelloX"), std::string::npos);
  int row = RowOf(std::string(73, 'a'));
  ASSERT_GE(row, 0);
  EXPECT_EQ(Row(row), std::string(73, 'a') + std::string(7, ' '));
  EXPECT_EQ(Row(row + 1).substr(0, 7), "helloX ");
}

TEST_F(ChatTest, LongWordStaysAndTheKeyStartsTheLine) {
  // 53 + 1 + 25 is again 79, but a 25-letter word is too long to move, so just the new key goes
  // down.
  std::string line = std::string(53, 'a') + " " + std::string(25, 'b');
  std::string sent = Chat(line + "XY");
  EXPECT_NE(sent.find(line + "\r\nXY"), std::string::npos);
  int row = RowOf(std::string(53, 'a'));
  ASSERT_GE(row, 0);
  EXPECT_EQ(Row(row).substr(54, 25), std::string(25, 'b'));
  EXPECT_EQ(Row(row + 1).substr(0, 3), "XY ");
}

TEST_F(ChatTest, FullLineEndingInASpaceMovesNothingBack) {
  // After a trailing space the last word is empty. A cursor move of 0 must not be sent, since
  // terminals take it as 1.
  std::string line = std::string(78, 'a') + " ";
  std::string sent = Chat(line + "X");
  EXPECT_NE(sent.find(line + "\r\nX"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[0D"), std::string::npos);
}

TEST_F(ChatTest, SpaceAtAFullLineStartsANewLine) {
  // The space that meets the full line is swallowed by the line break, so d comes first on the new
  // row.
  std::string line(79, 'c');
  std::string sent = Chat(line + " d");
  EXPECT_NE(sent.find(line + "\r\nd"), std::string::npos);
}

TEST_F(ChatTest, EditingKeysAndTheEnd) {
  ctx.terminal.TypeAhead = "LEFT OVER";
  std::string sent = Chat("ab\x03\x0b\x10\b\x7f" "c\rde");
  // Ctrl-C, Ctrl-K and Ctrl-P do nothing; Backspace and DEL erase a and b.
  EXPECT_NE(sent.find("ab\b \b\b \bc\r\nde"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Chat mode active\r\n\xC4\xC4\xC4"), std::string::npos);
  EXPECT_NE(sent.find("End of Chat\r\n\r\nPress [ENTER] to continue"), std::string::npos);
  // Keys other than Enter at the end prompt are ignored.
  EXPECT_EQ(sent.substr(sent.size() - 4), "\r\x1b[K");
  EXPECT_EQ(sent.find("continuex"), std::string::npos);
  EXPECT_TRUE(ctx.terminal.TypeAhead.empty());
}

}  // namespace
}  // namespace kavel::test
