/*
 * Passes text and escape sequences through ScreenFilter, which draws them on the mirror window,
 * tracks cursor and colours, and returns what should go to the modem. Sequences that would change
 * nothing are left out of that result, so it depends on the state left by earlier calls. The table
 * tests therefore reset the state, send a `before` text and only then check the text in question.
 * The last tests go through SendText, SpinProgress and the transcript instead.
 */
#include <gtest/gtest.h>

#include "door/terminal/local_screen.h"
#include "door/terminal/output.h"
#include "door/terminal/screen_filter.h"
#include "tests/support/terminal_fixture.h"

namespace kavel::test {
namespace {

using ScreenFilterTest = TerminalTest;

// `modem` is the text expected back from the filter; the remaining fields are the tracked state
// after it.
struct ColourCase {
  const char* name;
  const char* before;  // sent first, to set the tracked state
  const char* text;
  const char* modem;
  uint8_t curFore, curBold;
  uint8_t textAttr;
};

// TextAttr is a PC attribute byte: colour in the low bits, 8 for bold, background from bit 4, 0x80
// for blink. The PC order swaps red and blue, so ANSI 34 is colour 1 and bold blue is 0x09. Blink
// on blue with white text is 0x80 + 0x10 + 7 = 0x97.
TEST_F(ScreenFilterTest, ColourSequencesCarryOnlyWhatChanges) {
  // A reset goes out only if it is needed: after plain white, reset and green shrinks to the green
  // alone. In the start state the caller's real colours are not yet known, so there the reset is
  // kept.
  const ColourCase cases[] = {
      {"first reset is always sent", "", "\x1b[0m", "\x1b[0m", 37, 0, 0x07},
      {"a repeated reset is dropped", "\x1b[0m", "\x1b[0m", "", 37, 0, 0x07},
      {"same bright yellow twice", "\x1b[1;33mA", "\x1b[1;33mA", "A", 33, 1, 0x0E},
      {"reset and green after bright green", "\x1b[1;32m", "\x1b[0;32m", "\x1b[0;32m", 32, 0, 0x02},
      {"reset and green from the start state", "", "\x1b[0;32m", "\x1b[0;32m", 32, 0, 0x02},
      {"reset and green from plain white", "\x1b[0m", "\x1b[0;32m", "\x1b[32m", 32, 0, 0x02},
      {"reverse video is ignored", "\x1b[0;36m", "\x1b[7m", "", 36, 0, 0x03},
      {"empty parameter is a reset", "\x1b[1;31m", "\x1b[m", "\x1b[0m", 37, 0, 0x07},
      {"blink and background", "\x1b[0m", "\x1b[5;44m", "\x1b[5;44m", 37, 0, 0x97},
      {"unknown pieces dropped, known kept", "\x1b[0m", "\x1b[4;1;99m", "\x1b[1m", 37, 1, 0x0F},
      {"bold already on", "\x1b[1;37m", "\x1b[1;34m", "\x1b[34m", 34, 1, 0x09},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one context, and colours left by the row before would change what the filter
    // drops.
    ctx.terminal.Ansi = AnsiState{};
    ScreenFilter(ctx, c.before);
    EXPECT_EQ(ScreenFilter(ctx, c.text), c.modem);
    EXPECT_EQ(ctx.terminal.Ansi.CurFore, c.curFore);
    EXPECT_EQ(ctx.terminal.Ansi.CurBold, c.curBold);
    EXPECT_EQ(ctx.terminal.Ansi.TextAttr, c.textAttr);
  }
}

// The fields run column then row, the reverse of the escape sequence: "\x1b[5;10H" gives col 10,
// row 5.
struct CursorCase {
  const char* name;
  const char* before;
  const char* text;
  bool sent;
  int col, row;
};

// A sequence is passed on whole or not at all. Limits apply to the tracked position only: 99;99
// goes out as written while the cursor is recorded at column 80, row 24.
TEST_F(ScreenFilterTest, CursorSequencesAreDroppedWhenTheyMoveNothing) {
  const CursorCase cases[] = {
      {"position without parameters homes", "\x1b[5;10H", "\x1b[H", true, 1, 1},
      {"position beyond the window is clamped", "", "\x1b[99;99H", true, 80, 24},
      {"position where the cursor stands", "\x1b[5;10H", "\x1b[5;10H", false, 10, 5},
      {"row only, already at its column 1", "\x1b[7;1H", "\x1b[7H", false, 1, 7},
      {"row only moves to column 1", "\x1b[7;9H", "\x1b[7H", true, 1, 7},
      {"up past the top stops at row 1", "\x1b[2;4H", "\x1b[3A", true, 4, 1},
      {"up without a count is one row", "\x1b[5;4H", "\x1b[A", true, 4, 4},
      {"down with a bad count is one row", "\x1b[5;4H", "\x1b[xB", true, 4, 6},
      {"down stops at row 24", "\x1b[20;4H", "\x1b[9B", true, 4, 24},
      {"right stops at column 80", "\x1b[3;70H", "\x1b[100C", true, 80, 3},
      {"left past column 1", "\x1b[3;5H", "\x1b[9D", true, 1, 3},
      {"save, first time", "\x1b[3;5H", "\x1b[s", true, 5, 3},
      {"save at the saved place", "\x1b[3;5H\x1b[s", "\x1b[s", false, 5, 3},
      {"restore at the saved place", "\x1b[3;5H\x1b[s", "\x1b[u", false, 5, 3},
      {"restore elsewhere", "\x1b[3;5H\x1b[s\x1b[9;9H", "\x1b[u", true, 5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ctx.terminal.Ansi = AnsiState{};
    // The cursor is kept outside AnsiState, so it needs a reset of its own.
    ctx.terminal.CursorCol = ctx.terminal.CursorRow = 1;
    ScreenFilter(ctx, c.before);
    EXPECT_EQ(ScreenFilter(ctx, c.text), c.sent ? std::string(c.text) : std::string());
    EXPECT_EQ(ctx.terminal.CursorCol, c.col);
    EXPECT_EQ(ctx.terminal.CursorRow, c.row);
  }
}

TEST_F(ScreenFilterTest, TextLandsAtTheCursorInTheCurrentColour) {
  EXPECT_EQ(ScreenFilter(ctx, "\x1b[0;1;36mAB\r\nC\tD"), "\x1b[0;1;36mAB\r\nC\tD");
  EXPECT_EQ(Row(0).substr(0, 3), "AB ");
  // A tab is stored as one cell and moves the cursor by one column, not to a tab stop.
  EXPECT_EQ(Row(1).substr(0, 4), "C\tD ");
  EXPECT_EQ(ctx.terminal.Screen[0].Attr, 0x0B);
  EXPECT_EQ(ctx.terminal.CursorCol, 4);
  EXPECT_EQ(ctx.terminal.CursorRow, 2);
  // Two backspaces go from column 4 to column 2, where X replaces the tab. Moving back erases
  // nothing, so D stays.
  ScreenFilter(ctx, "\b\bX");
  EXPECT_EQ(Row(1).substr(0, 4), "CXD ");
}

TEST_F(ScreenFilterTest, TextThatWouldPassColumn80LeavesTheCursor) {
  // From column 75 six characters fit on the row and the other four fall into the next one, yet
  // the tracked column stays at 75.
  ScreenFilter(ctx, "\x1b[1;75H0123456789");
  EXPECT_EQ(Row(0).substr(74), "012345");
  EXPECT_EQ(Row(1).substr(0, 4), "6789");  // cells run on into the next row
  EXPECT_EQ(ctx.terminal.CursorCol, 75);
}

TEST_F(ScreenFilterTest, LineFeedAtTheBottomScrollsTheMirrorOnly) {
  PutScreenText(ctx, 0, StatusRowIndex, 0x70, "STATUS");
  for (int i = 0; i < 30; ++i) ScreenFilter(ctx, "line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(Row(0).substr(0, 7), "line 7 ");
  EXPECT_EQ(Row(22).substr(0, 7), "line 29");
  EXPECT_EQ(Row(23).substr(0, 7), "       ");
  EXPECT_EQ(StatusRow().substr(0, 6), "STATUS");
  EXPECT_EQ(ctx.terminal.CursorRow, 24);
}

TEST_F(ScreenFilterTest, FormFeedDropsPendingTextAndClearsTheWindow) {
  PutScreenText(ctx, 0, StatusRowIndex, 0x70, "STATUS");
  ScreenFilter(ctx, "old\r\nrow");
  // The abc in front of the form feed is neither drawn nor returned, because the clear would wipe
  // it at once.
  EXPECT_EQ(ScreenFilter(ctx, "abc\f"), "\f");
  EXPECT_EQ(Row(0), std::string(80, ' '));
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(StatusRow().substr(0, 6), "STATUS");
  EXPECT_EQ(ctx.terminal.CursorCol, 1);
  EXPECT_EQ(ctx.terminal.CursorRow, 1);
}

TEST_F(ScreenFilterTest, EraseDisplayOnlyWithParameter2) {
  ScreenFilter(ctx, "keep\x1b[3;3H");
  EXPECT_EQ(ScreenFilter(ctx, "\x1b[J"), "");
  EXPECT_EQ(Row(0).substr(0, 4), "keep");
  EXPECT_EQ(ctx.terminal.CursorRow, 3);
  // Clearing the display also homes the cursor, which stood in row 3 until now.
  EXPECT_EQ(ScreenFilter(ctx, "\x1b[2J"), "\x1b[2J");
  EXPECT_EQ(Row(0).substr(0, 4), "    ");
  EXPECT_EQ(ctx.terminal.CursorRow, 1);
}

TEST_F(ScreenFilterTest, EraseLineClearsToColumn80WithoutMoving) {
  ScreenFilter(ctx, "\x1b[0mabcdefgh\r\nsecond\x1b[1;4H\x1b[44m");
  EXPECT_EQ(ScreenFilter(ctx, "\x1b[K"), "\x1b[K");
  EXPECT_EQ(Row(0).substr(0, 8), "abc     ");
  // Erased cells take the current attribute, here 0x17 for white on blue, up to column 80.
  EXPECT_EQ(ctx.terminal.Screen[79].Attr, 0x17);
  EXPECT_EQ(Row(1).substr(0, 6), "second");
  EXPECT_EQ(ctx.terminal.CursorCol, 4);
}

TEST_F(ScreenFilterTest, UnfinishedSequenceAtTheEndIsNeitherShownNorSent) {
  ScreenFilter(ctx, "\x1b[0m");
  // The sequence has no final letter, so its bold is not applied and the text before it passes
  // normally.
  EXPECT_EQ(ScreenFilter(ctx, "Hi\x1b[1;3"), "Hi");
  EXPECT_EQ(Row(0).substr(0, 8), "Hi      ");
  EXPECT_EQ(ctx.terminal.Ansi.CurBold, 0);
  // A lone escape is an ordinary character.
  EXPECT_EQ(ScreenFilter(ctx, "\x1b"), "\x1b");
}

TEST_F(ScreenFilterTest, LocalLogonSendsNothingAndShowsNoSendingMark) {
  ctx.session.RemoteActive = false;
  SendText(ctx, "Hello\r\n");
  EXPECT_EQ(Row(0).substr(0, 5), "Hello");
  EXPECT_FALSE(ctx.terminal.SendingShown);
  EXPECT_EQ(StatusRow().substr(55, 2), "  ");
}

TEST(RepeatCharTest, CountsAndBounds) {
  EXPECT_EQ(RepeatChar(3, '\xC4'), "\xC4\xC4\xC4");
  EXPECT_EQ(RepeatChar(0, 'x'), "");
  // The count is capped at 255.
  EXPECT_EQ(RepeatChar(300, 'x').size(), 255u);
}

TEST_F(ScreenFilterTest, SpinProgressCyclesFourMarks) {
  GiveCallerAnsi();
  // The fifth mark repeats the first, which shows that the cycle has four steps. The cursor
  // returns to column 1 after each, so the next mark overwrites it.
  for (char mark : {'\xC4', '\\', '\xB3', '/', '\xC4'}) {
    SpinProgress(ctx);
    // The cast is needed where char is signed: '\xC4' would be negative there and could not equal
    // the unsigned cell.
    EXPECT_EQ(ctx.terminal.Screen[0].Char, static_cast<uint8_t>(mark));
    EXPECT_EQ(ctx.terminal.CursorCol, 1);
  }
}

TEST_F(ScreenFilterTest, TranscriptHasPlainTextAsUtf8) {
  CaptureTranscript();
  // Byte 0x82 is é in the PC character set and 0xC4 a horizontal line. Escape sequences and the
  // bell are left out, while CR and LF are kept.
  SendText(ctx, "\x1b[1;33m\xC4\xC4 Caf\x82 \x1b[K\aok\r\n\x1b[2J");
  EXPECT_EQ(transcript, "\u2500\u2500 Caf\u00e9 ok\r\n");
}

}  // namespace
}  // namespace kavel::test
