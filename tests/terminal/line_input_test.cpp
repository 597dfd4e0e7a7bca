#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "door/terminal/line_input.h"
#include "door/terminal/prompts.h"
#include "tests/terminal/input_fixture.h"
#include "tests/terminal/socket_caller.h"

namespace kavel::test {
namespace {

using LineInputTest = InputTest;

// Expected values are exact: `left` keeps the separator before the next word, so "join 12 y"
// answers JOIN and leaves " 12 Y" with its blank.
struct LineCase {
  const char* name;
  std::string keys;
  std::string answer;
  std::string left;  // TypeAhead afterwards
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReadLineCases : public InputTest, public ::testing::WithParamInterface<LineCase> {};

// The final count shows that the read took the whole script and stopped at its last key.
TEST_P(ReadLineCases, AnswerAndWhatStaysStacked) {
  const LineCase& c = GetParam();
  TypeLocal(c.keys);
  EXPECT_EQ(ReadLine(ctx, false, ""), c.answer);
  EXPECT_EQ(ctx.terminal.TypeAhead, c.left);
  EXPECT_EQ(KeysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLineCases,
    ::testing::Values(
        LineCase{"FirstWordUpperCased", "join 12 y\r", "JOIN", " 12 Y"},
        LineCase{"SemicolonsSeparate", "a;b\r", "A", " B"},
        LineCase{"LeadingBlanksAndSemicolons", " ;; x\r", "X", ""},
        LineCase{"EmptyLineIsCr", "\r", "\r", ""},
        LineCase{"BlanksOnlyIsCr", "   ;  \r", "\r", ""},
        LineCase{"EscDropsTheLine", "abc def\x1b", "\x1b", ""},
        LineCase{"BackspaceRemovesOne", "abx\bc\r", "ABC", ""},
        LineCase{"BackspaceOnEmptyLine", "\b\ba\r", "A", ""},
        LineCase{"DeleteErasesAsBackspaceDoes", "q\x7fl\r", "L", ""},
        LineCase{"DeleteOnEmptyLine", "\x7f" "a\r", "A", ""},
        LineCase{"CtrlUClearsTheLine", "abc\x15xy\r", "XY", ""},
        LineCase{"ControlKeysIgnored", "\x01" "a\t\x02" "b\n\r", "AB", ""},
        LineCase{"ShellReturnKeepsTyping", "ab c\xff", "\xff", "AB C"}),
    [](const auto& info) { return std::string(info.param.name); });

// The echo keeps the case that was typed; only the returned answer is upper-cased.
TEST_F(LineInputTest, EchoesAsTypedAndRubsOut) {
  TypeLocal("abx\bc\r");
  ReadLine(ctx, false, "");
  EXPECT_EQ(Row(0).substr(0, 4), "abc ");
  EXPECT_EQ(ctx.terminal.CursorCol, 4);
  // A rub-out is backspace, blank, backspace: the blank overwrites the x and the second backspace
  // returns to its column.
  EXPECT_NE(transcript.find("abx\b \bc"), std::string::npos);

  // This read starts at column 4, straight after abc. Ctrl-U wipes xyz and stops there, so text
  // that stood before the line is kept.
  TypeLocal("xyz\x15\r");
  ReadLine(ctx, false, "");
  EXPECT_EQ(Row(0).substr(0, 7), "abc    ");
  EXPECT_EQ(ctx.terminal.CursorCol, 4);
}

TEST_F(LineInputTest, NewlineAfterOnlyWhenAsked) {
  TypeLocal("a\r");
  ReadLine(ctx, false, "");
  EXPECT_EQ(ctx.terminal.CursorRow, 1);
  TypeLocal("b\r");
  ReadLine(ctx, true, "");
  EXPECT_EQ(ctx.terminal.CursorRow, 2);
  EXPECT_EQ(ctx.terminal.CursorCol, 1);
}

// Two backspaces cut the preset to AB, then xy is added. The screen shows it as typed, the answer
// in capitals.
TEST_F(LineInputTest, PresetIsShownAndEditable) {
  TypeLocal("\b\bxy\r");
  EXPECT_EQ(ReadLine(ctx, false, "ABCD"), "ABXY");
  EXPECT_EQ(Row(0).substr(0, 5), "ABxy ");
}

TEST_F(LineInputTest, LineIsLimitedToTheRoomLeftOnTheRow) {
  // Cursor at column 76: room for 80 - 76 = 4 characters.
  SendText(ctx, std::string(75, '.'));
  // The limit is worked out from this column, so the test stops here if the cursor is elsewhere.
  ASSERT_EQ(ctx.terminal.CursorCol, 76);
  TypeLocal("x\r");
  // The preset is cut to the four characters that fit, and the typed x is refused because the line
  // is already full. Column 80 stays blank.
  EXPECT_EQ(ReadLine(ctx, false, "ABCDEFG"), "ABCD");
  EXPECT_EQ(Row(0).substr(75), "ABCD ");

  SendText(ctx, "\r");
  SendText(ctx, std::string(75, '.'));
  // The keys e and f are refused, so the two backspaces remove d and c, and g makes ABG. Had e and
  // f been counted, the answer would be ABCDG.
  TypeLocal("abcdef\b\bg\r");
  EXPECT_EQ(ReadLine(ctx, false, ""), "ABG");
}

TEST_F(LineInputTest, CtrlPChatsThenAsksAgainWithNothingStacked) {
  // The chat ends with ESC and waits for Enter before the line is asked again.
  TypeLocal("ab c\x10hello\x1b\r");
  // The words typed before Ctrl-P are dropped here, whereas the shell-return case in the table
  // keeps them in TypeAhead.
  EXPECT_EQ(ReadLine(ctx, false, ""), "\xff");
  EXPECT_EQ(ctx.terminal.TypeAhead, "");
  EXPECT_EQ(KeysLeft(), 0u);
  EXPECT_NE(transcript.find("Chat mode active"), std::string::npos);
  EXPECT_NE(transcript.find("hello"), std::string::npos);
}

TEST_F(LineInputTest, StackedWordsAreTakenOneByOne) {
  ctx.terminal.TypeAhead = "  J  12 Y ";
  // Asking has a side effect: the leading blanks are stripped from TypeAhead, while those between
  // and after the words stay.
  EXPECT_TRUE(HasStackedInput(ctx));
  EXPECT_EQ(ctx.terminal.TypeAhead, "J  12 Y ");
  std::string word;
  ASSERT_TRUE(NextStackedWord(ctx, word));
  EXPECT_EQ(word, "J");
  ASSERT_TRUE(NextStackedWord(ctx, word));
  EXPECT_EQ(word, "12");
  ASSERT_TRUE(NextStackedWord(ctx, word));
  EXPECT_EQ(word, "Y");
  // A failed call leaves the caller's string alone, and the trailing blank does not count as one
  // more word.
  word = "unchanged";
  EXPECT_FALSE(NextStackedWord(ctx, word));
  EXPECT_EQ(word, "unchanged");
  EXPECT_FALSE(HasStackedInput(ctx));
  EXPECT_EQ(ctx.terminal.TypeAhead, "");
}

TEST_F(LineInputTest, ANewLineDropsWhatWasLeftStacked) {
  ctx.terminal.TypeAhead = "OLD WORDS";
  TypeLocal("new\r");
  EXPECT_EQ(ReadLine(ctx, false, ""), "NEW");
  EXPECT_FALSE(HasStackedInput(ctx));
}

TEST_F(LineInputTest, RunningOutOfKeysEndsInTheInputTimeout) {
  TypeLocal("abc");
  EXPECT_THROW(AsDoorCall(ctx, [&] { ReadLine(ctx, false, ""); }), DoorExit);
  EXPECT_NE(transcript.find("Fatal Error: Input timeout"), std::string::npos);
}

TEST_F(LineInputTest, KeyAvailableReadsTheLocalKeyboardWithoutWaiting) {
  char key = 'z';
  EXPECT_FALSE(KeyAvailable(ctx, key));
  EXPECT_EQ(key, 'z');
  // Local keys come as they are: no upper-casing, Ctrl-P included.
  TypeLocal("a\x10");
  ASSERT_TRUE(KeyAvailable(ctx, key));
  EXPECT_EQ(key, 'a');
  ASSERT_TRUE(KeyAvailable(ctx, key));
  EXPECT_EQ(key, '\x10');
  // This entry arrives as a single '\0'. The poll after it finds nothing, so the scan code does
  // not follow as a second key.
  ctx.terminal.LocalKeys.push_back({ShellScanCode, true});
  ASSERT_TRUE(KeyAvailable(ctx, key));
  EXPECT_EQ(key, '\0');
  EXPECT_FALSE(KeyAvailable(ctx, key));
}

TEST_F(LineInputTest, KeyAvailableTakesTheLocalKeyBeforeTheCallers) {
  SocketCaller caller(ctx);
  caller.Send("r");
  TypeLocal("l");
  char key = 0;
  ASSERT_TRUE(KeyAvailable(ctx, key));
  EXPECT_EQ(key, 'l');
  bool got = false;
  // The caller's byte may take a moment to arrive and KeyAvailable does not wait, so the loop
  // polls up to 500 times with a millisecond between tries.
  for (int i = 0; i < 500 && !got; ++i) {
    got = KeyAvailable(ctx, key);
    if (!got) usleep(1000);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(key, 'r');
  EXPECT_FALSE(KeyAvailable(ctx, key));
}

TEST_F(LineInputTest, CallersDeleteRubsOutAtAPrompt) {
  // A Linux terminal's Backspace: Q, Backspace, L at the main prompt is L,
  // not the QL that would log the caller off.
  SocketCaller caller(ctx);
  caller.Send("q\x7fl\r");
  EXPECT_EQ(AskLine(ctx, "Command", ": "), "L");
  std::string sent = caller.Received();
  EXPECT_NE(sent.find("q\b \bl\r\n"), std::string::npos) << sent;
  EXPECT_EQ(sent.find('\x7f'), std::string::npos);
}

// The caller sees the raw line, semicolon included, and the line feed comes from asking for a
// newline.
TEST_F(LineInputTest, CallersLineIsEchoedToTheCaller) {
  SocketCaller caller(ctx);
  caller.Send("d;x\r");
  EXPECT_EQ(ReadLine(ctx, true, ""), "D");
  EXPECT_EQ(caller.Received(), "d;x\r\n");
  EXPECT_EQ(ctx.terminal.TypeAhead, " X");
}

}  // namespace
}  // namespace kavel::test
