/*
 * Runs the prompt routines against scripted keys and checks the result, the texts shown and the
 * rows wiped afterwards. A line typed at one prompt can answer the following ones: its spare words
 * wait in TypeAhead, and a prompt that finds a word there takes it without showing itself. A wrong
 * entry throws the stacked words away and asks again, and AskMore takes no notice of them. Most
 * checks count texts in the transcript, because the prompts erase their traces from the screen.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "door/terminal/prompts.h"
#include "tests/terminal/input_fixture.h"

namespace kavel::test {
namespace {

using PromptTest = InputTest;

// An empty string counts as blank too.
bool Blank(const std::string& row) { return row.find_first_not_of(' ') == std::string::npos; }

// One typed line serves three prompts: J answers the first, 12 the number and Y the last. Only the
// first prompt is shown, as nothing was stacked when it asked.
TEST_F(PromptTest, StackedAnswersRunThroughThePromptsUnseen) {
  CursorTo(3);
  TypeLocal("j 12 y\r");
  char key = 0;
  ASSERT_TRUE(AskChoice(ctx, "Command", ": ", "JQ", key));
  EXPECT_EQ(key, 'J');
  uint16_t value = 0;
  ASSERT_EQ(AskNumber(ctx, "Conference", 0, 100, true, value), NumberAnswer::InRange);
  EXPECT_EQ(value, 12);
  ASSERT_TRUE(AskChoice(ctx, "Sure", "? ", "YN", key));
  EXPECT_EQ(key, 'Y');
  EXPECT_EQ(Shown("Command: "), 1u);
  EXPECT_EQ(Shown("Conference"), 0u);
  EXPECT_EQ(Shown("Sure"), 0u);
}

TEST_F(PromptTest, AskLineShowsThePromptOnlyWithoutAStackedWord) {
  TypeLocal("first second\r");
  EXPECT_EQ(AskLine(ctx, "Name", ": "), "FIRST");
  EXPECT_EQ(Shown("Name: "), 1u);
  EXPECT_EQ(ctx.terminal.CursorRow, 3);  // the line before the prompt, the one after the answer
  EXPECT_EQ(AskLine(ctx, "City", ": "), "SECOND");
  EXPECT_EQ(Shown("City"), 0u);
}

TEST_F(PromptTest, LineWithDefault) {
  // `answer` is read on entry as well as written. With "\r" in it the preset is on the line from
  // the start, so two backspaces and xy turn ABCD into ABXY; with ZIP, as below, the line starts
  // empty.
  std::string answer = "\r";
  TypeLocal("\b\bxy\r");
  EXPECT_EQ(AskLineWithDefault(ctx, "Archiver: ", "ABCD", answer), "ABXY");
  EXPECT_EQ(answer, "ABXY");

  // Enter on the empty line brings up the preset for editing.
  answer = "ZIP";
  // The first Enter brings up the preset and the second accepts it unchanged.
  TypeLocal("\r\r");
  EXPECT_EQ(AskLineWithDefault(ctx, "Archiver: ", "ABCD", answer), "ABCD");

  // A new word replaces the preset; the line is ended by the routine.
  answer = "ZIP";
  TypeLocal("arj\r");
  int row = ctx.terminal.CursorRow;
  EXPECT_EQ(AskLineWithDefault(ctx, "Archiver: ", "ABCD", answer), "ARJ");
  EXPECT_EQ(ctx.terminal.CursorRow, row + 2);
  EXPECT_EQ(Shown("ABCD"), 2u);  // shown for the first two reads only

  // Back from the sysop's shell the prompt is asked again.
  transcript.clear();
  answer = "ZIP";
  TypeLocal("\xff" "lha\r");
  EXPECT_EQ(AskLineWithDefault(ctx, "Archiver: ", "ABCD", answer), "LHA");
  EXPECT_EQ(Shown("Archiver: "), 2u);

  // A stacked word is taken with no output at all, not even a new line.
  transcript.clear();
  ctx.terminal.TypeAhead = " LZH";
  EXPECT_EQ(AskLineWithDefault(ctx, "Archiver: ", "ABCD", answer), "LZH");
  EXPECT_EQ(transcript, "");
}

TEST_F(PromptTest, ChoiceRejectsAnInvalidEntryTwoRowsBelow) {
  int messageRow = 0;
  // The message is wiped before AskChoice returns, so its row has to be caught while it is being
  // shown. This replaces the fixture's sink and must therefore append to the transcript itself, or
  // Shown would count nothing.
  ctx.terminal.TranscriptSink = [&](std::string_view s) {
    transcript += s;
    if (s.find("SORRY") != std::string_view::npos) messageRow = ctx.terminal.CursorRow;
  };
  CursorTo(5);
  // Three rounds: z is rejected with the message, Enter alone repeats the prompt, and b is
  // accepted. That gives three prompts and one SORRY.
  TypeLocal("z\r\rb\r");
  char key = 0;
  ASSERT_TRUE(AskChoice(ctx, "Setting", ": ", "AB", key));
  EXPECT_EQ(key, 'B');
  EXPECT_EQ(Shown("SORRY: Your entry is invalid"), 1u);  // Enter alone asks again silently
  EXPECT_EQ(messageRow, 7);
  EXPECT_EQ(Shown("Setting: "), 3u);
  // The answer wipes the message and the prompt and leaves the cursor at
  // the start of the prompt's row.
  EXPECT_TRUE(Blank(Row(4))) << Row(4);
  // Row counts from 0 and the cursor from 1, so Row(4) is the prompt's row 5 and Row(6) the
  // message's row 7.
  EXPECT_TRUE(Blank(Row(6))) << Row(6);
  EXPECT_EQ(ctx.terminal.CursorRow, 5);
  EXPECT_EQ(ctx.terminal.CursorCol, 1);
}

// A false return still sets `key` to what ended the prompt, so a caller can tell ESC from a return
// from the shell. The x typed before ESC is not judged as an entry.
TEST_F(PromptTest, ChoiceEscAndShellReturnAreNotChoices) {
  char key = 0;
  TypeLocal("x\x1b");
  EXPECT_FALSE(AskChoice(ctx, "Setting", ": ", "AB", key));
  EXPECT_EQ(key, '\x1b');
  TypeLocal("\xff");
  EXPECT_FALSE(AskChoice(ctx, "Setting", ": ", "AB", key));
  EXPECT_EQ(key, '\xff');
  EXPECT_EQ(Shown("SORRY"), 0u);
}

TEST_F(PromptTest, InvalidStackedChoiceDropsTheRestOfTheLine) {
  // Z is rejected and the valid A behind it is dropped with it. If A had survived, it would have
  // answered the repeated prompt and the typed b would be left over.
  ctx.terminal.TypeAhead = "Z A";
  TypeLocal("b\r");
  char key = 0;
  ASSERT_TRUE(AskChoice(ctx, "Setting", ": ", "AB", key));
  EXPECT_EQ(key, 'B');
  EXPECT_EQ(Shown("SORRY: Your entry is invalid"), 1u);
}

// `value` is compared only when the status is InRange; in the other rows its 0 is a filler.
struct NumberCase {
  const char* name;
  std::string keys;
  uint16_t lo, hi;
  NumberAnswer status;
  uint16_t value;
  std::string message;  // a SORRY line expected, or none when empty
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
constexpr NumberAnswer In = NumberAnswer::InRange, Escaped = NumberAnswer::Escape, Again = NumberAnswer::AskAgain;

class AskNumberCases : public InputTest, public ::testing::WithParamInterface<NumberCase> {};

// Both the message count and the empty key queue matter: they show that a bad entry was reported
// once and that the prompt ended on the last scripted key.
TEST_P(AskNumberCases, StatusValueAndMessage) {
  const NumberCase& c = GetParam();
  TypeLocal(c.keys);
  uint16_t value = 0;
  EXPECT_EQ(AskNumber(ctx, "Number", c.lo, c.hi, false, value), c.status);
  if (c.status == NumberAnswer::InRange) {
    EXPECT_EQ(value, c.value);
  }
  if (c.message.empty()) {
    EXPECT_EQ(Shown("SORRY"), 0u) << transcript;
  } else {
    EXPECT_EQ(Shown("SORRY: " + c.message), 1u) << transcript;
  }
  EXPECT_EQ(KeysLeft(), 0u);
}

// A wrong answer is followed by ESC, which ends the prompt.
INSTANTIATE_TEST_SUITE_P(
    Numbers, AskNumberCases,
    ::testing::Values(
        NumberCase{"InRange", "12\r", 5, 90, In, 12, ""},
        NumberCase{"Bounds", "5\r", 5, 90, In, 5, ""},
        NumberCase{"UpperBound", "90\r", 5, 90, In, 90, ""},
        NumberCase{"Dollar10Is16", "$10\r", 5, 90, In, 16, ""},
        NumberCase{"HexLowerCaseTyped", "$1a\r", 5, 90, In, 26, ""},
        NumberCase{"PlusSign", "+7\r", 5, 90, In, 7, ""},
        NumberCase{"WholeWordRange", "$FFFF\r", 0, 65535, In, 65535, ""},
        NumberCase{"BelowLo", "4\r\x1b", 5, 90, Escaped, 0, "4 is out of range"},
        NumberCase{"AboveHi", "91\r\x1b", 5, 90, Escaped, 0, "91 is out of range"},
        NumberCase{"Negative", "-7\r\x1b", 5, 90, Escaped, 0, "-7 is out of range"},
        NumberCase{"AboveAWord", "65536\r\x1b", 0, 65535, Escaped, 0, "65536 is out of range"},
        NumberCase{"HexAboveHi", "$5B\r\x1b", 5, 90, Escaped, 0, "$5B is out of range"},
        NumberCase{"Letter", "x\r\x1b", 5, 90, Escaped, 0, "Numeric entry expected"},
        NumberCase{"TrailingLetter", "7x\r\x1b", 5, 90, Escaped, 0, "Numeric entry expected"},
        NumberCase{"DollarAlone", "$\r\x1b", 5, 90, Escaped, 0, "Numeric entry expected"},
        NumberCase{"SignAlone", "-\r\x1b", 5, 90, Escaped, 0, "Numeric entry expected"},
        NumberCase{"DecimalAfterDollar", "$1G\r\x1b", 5, 90, Escaped, 0, "Numeric entry expected"},
        NumberCase{"Beyond32Bits", "99999999999\r\x1b", 5, 90, Escaped, 0, "Numeric entry expected"},
        // 2^64 + 12 and 2^32 + 12 must not wrap round to 12.
        NumberCase{"Beyond64Bits", "18446744073709551628\r\x1b", 5, 90, Escaped, 0,
                   "Numeric entry expected"},
        NumberCase{"NineHexDigits", "$10000000C\r\x1b", 5, 90, Escaped, 0, "Numeric entry expected"},
        NumberCase{"EnterAsksAgainSilently", "\r12\r", 5, 90, In, 12, ""},
        NumberCase{"Esc", "1\x1b", 5, 90, Escaped, 0, ""},
        NumberCase{"ShellReturn", "\xff", 5, 90, Again, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The two counts do not disturb each other, because "Limit (5) to (90): " does not contain "Limit:
// ".
TEST_F(PromptTest, NumberPromptShowsTheRangeOrThePlainSuffix) {
  uint16_t value;
  TypeLocal("7\r");
  EXPECT_EQ(AskNumber(ctx, "Limit", 5, 90, true, value), NumberAnswer::InRange);
  EXPECT_EQ(Shown("Limit (5) to (90): "), 1u);
  TypeLocal("7\r");
  EXPECT_EQ(AskNumber(ctx, "Limit", 5, 90, false, value), NumberAnswer::InRange);
  EXPECT_EQ(Shown("Limit: "), 1u);
}

TEST_F(PromptTest, RangeSuffixColours) {
  EXPECT_EQ(RangeSuffix(ctx, 1, 250),
            "\x1b[0;36m (\x1b[1;33m1\x1b[0;36m) to (\x1b[1;33m250\x1b[0;36m): \x1b[0m");
  // A default colour table leaves the plain text without escape sequences, so the suffix also
  // suits a caller who has no colours.
  ctx.session.Colours = ColourTable{};
  EXPECT_EQ(RangeSuffix(ctx, 0, 65535), " (0) to (65535): ");
  EXPECT_EQ(RowHome(12), "\x1b[12;1H");
}

TEST_F(PromptTest, NumberErrorDropsStackedAnswersAndKeepsItsRow) {
  CursorTo(10);
  // The 4 is below 5 and is rejected, and the stacked 50 goes with it although it is in range. The
  // answer has to be the 60 typed afterwards.
  ctx.terminal.TypeAhead = "4 50";
  TypeLocal("60\r");
  uint16_t value = 0;
  ASSERT_EQ(AskNumber(ctx, "Limit", 5, 90, true, value), NumberAnswer::InRange);
  EXPECT_EQ(value, 60);
  EXPECT_EQ(Shown("SORRY: 4 is out of range"), 1u);
  // Row(9) is the prompt's row 10 and Row(11) the message two rows below it.
  EXPECT_TRUE(Blank(Row(9))) << Row(9);
  EXPECT_TRUE(Blank(Row(11))) << Row(11);
  EXPECT_EQ(ctx.terminal.CursorRow, 10);
}

// `asked` is how often the question is shown, 2 where the first entry is not accepted as an
// answer.
struct MoreCase {
  const char* name;
  std::string keys;
  bool goOn;
  size_t asked;
};
void PrintTo(const MoreCase& c, std::ostream* os) { *os << c.name; }

class AskMoreCases : public InputTest, public ::testing::WithParamInterface<MoreCase> {};

TEST_P(AskMoreCases, Answer) {
  const MoreCase& c = GetParam();
  // The extra q is a sentinel: exactly one key must remain, which shows that AskMore read nothing
  // beyond its answer.
  TypeLocal(c.keys + "q");
  EXPECT_EQ(AskMore(ctx), c.goOn);
  EXPECT_EQ(Shown("More? [Y/n]: "), c.asked);
  EXPECT_EQ(KeysLeft(), 1u);
  // The question is wiped from its row.
  EXPECT_TRUE(Blank(Row(ctx.terminal.CursorRow - 1)));
}

// A line of blanks counts as Enter and so means yes, while ESC means no. An unknown entry and a
// return from the shell both bring the question up again.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskMoreCases,
    ::testing::Values(MoreCase{"Enter", "\r", true, 1}, MoreCase{"Y", "y\r", true, 1},
                      MoreCase{"Yes", "yes\r", true, 1}, MoreCase{"N", "n\r", false, 1},
                      MoreCase{"No", "no\r", false, 1}, MoreCase{"Esc", "\x1b", false, 1},
                      MoreCase{"OtherAsksAgain", "x\r\r", true, 2},
                      MoreCase{"BlanksAreEnter", "  \r", true, 1},
                      MoreCase{"ShellReturnAsksAgain", "\xffn\r", false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromptTest, StackedWordsNeverAnswerMore) {
  // The stacked N would mean no, so a true result can only come from the typed Enter.
  ctx.terminal.TypeAhead = "N";
  TypeLocal("\r");
  EXPECT_TRUE(AskMore(ctx));
}

TEST_F(PromptTest, WaitEnterTakesEnterOrY) {
  // The entries n and q are refused and y is accepted, which makes three prompts. The z stays
  // queued because reading stops at the Enter after y.
  TypeLocal("n\rq\ry\rz");
  WaitEnter(ctx);
  EXPECT_EQ(KeysLeft(), 1u);
  EXPECT_EQ(Shown("Press [ENTER] to continue: "), 3u);
  TypeLocal("\r");
  // The new Enter was queued behind the z, so removing the front key leaves just the Enter for the
  // second wait.
  ctx.terminal.LocalKeys.pop_front();  // the z
  WaitEnter(ctx);
  EXPECT_EQ(KeysLeft(), 0u);
}

}  // namespace
}  // namespace kavel::test
