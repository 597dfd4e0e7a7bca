/*
 * Checks the countdown prompt, both when it runs out and when a valid key ends it. The test
 * clock's step drives the count, so no real seconds have to pass.
 */
#include <gtest/gtest.h>

#include "door/data/control_file.h"
#include "door/terminal/countdown.h"
#include "tests/support/terminal_fixture.h"

namespace kavel::test {
namespace {

class CountdownTest : public TerminalTest {
 protected:
  CountdownTest() {
    CaptureTranscript();
    clock.stepSeconds = 1;
    ctx.session.Prompts.CancelHint = " or [ESC] to cancel.";
    ctx.control.PromptTimeout = 15;
  }
};

TEST_F(CountdownTest, CountsFromTheTimeoutToZeroWithoutAKey) {
  char key = 0;
  ctx.terminal.TypeAhead = "STACKED";
  EXPECT_FALSE(Countdown(ctx, "Go", "H\x1b", key));
  std::string expected = "Go or [ESC] to cancel. Seconds left: 15";
  // Each number overwrites the last with two backspaces, so values below ten are padded to two
  // columns: " 9" after "10".
  for (int n = 15; n >= 0; --n) expected += "\b\b" + std::string(n < 10 ? " " : "") + std::to_string(n);
  EXPECT_EQ(transcript, expected + "\r\n");
  EXPECT_TRUE(ctx.terminal.TypeAhead.empty());
}

TEST_F(CountdownTest, OnlyTheValidKeysAnswerAndLettersAreUpperCased) {
  // Enter and y are not among the valid keys, so they are passed over and the h queued next
  // answers, returned as H.
  TypeLocal("\ry");
  clock.stepSeconds = 0;  // the count stands still while keys come
  char key = 0;
  TypeLocal("h");
  EXPECT_TRUE(Countdown(ctx, "Please hang up now", "H\x1b", key));
  EXPECT_EQ(key, 'H');
  TypeLocal("\x1b");
  EXPECT_TRUE(Countdown(ctx, "again", "H\x1b", key));
  EXPECT_EQ(key, '\x1b');
}

}  // namespace
}  // namespace kavel::test
