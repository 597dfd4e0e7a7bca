/*
 * Checks how a conference's WELCOME file is shown in the paged and the plain form, and which of
 * its two versions a caller gets. Each test writes the files into conference 2's directory, queues
 * the answers as local keys and then reads the captured output or the local screen. Text captured
 * earlier stays in `shown` until a test clears it.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/startup/prompt_texts.h"
#include "door/terminal/conference_welcome.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/output.h"
#include "tests/support/control_board.h"

namespace kavel {
namespace {

class WelcomeTest : public ::testing::Test, public test::ControlBoard {
 protected:
  void SetUp() override {
    Write();
    BuildPromptTexts(ctx.session);
    // These are set after BuildPromptTexts so that nothing it builds can replace the short marks
    // the tests search for.
    ctx.session.Prompts.MorePrompt = "<More?>";
    ctx.session.Prompts.EnterPrompt = "<Enter>";
  }
  void Welcome(const std::string& ext, const std::string& text) {
    // The conference directory is a DOS path, so Native has to turn it into one the test can write
    // to.
    test::WriteFile(Native(Conf(2).Directory + "\\WELCOME." + ext), text);
  }
  void Keys(const std::string& keys) {
    for (char k : keys) ctx.terminal.LocalKeys.push_back({static_cast<uint8_t>(k), false});
  }
  static std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "Line " + std::to_string(i) + "\r\n";
    return text;
  }
  size_t Count(const std::string& what) const {
    size_t n = 0;
    for (size_t at = shown.find(what); at != std::string::npos; at = shown.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(WelcomeTest, NoFileShowsNothing) {
  EXPECT_FALSE(ShowConferenceWelcome(ctx, Conf(2), WelcomeForm::Paged));
  EXPECT_FALSE(ShowConferenceWelcome(ctx, Conf(2), WelcomeForm::Plain));
  EXPECT_EQ(shown, "");
}

TEST_F(WelcomeTest, PagedFormAsksMoreEvery22LinesAndAtPageBreaks) {
  // 30 lines, a page break, 2 more.
  Welcome("BBS", Lines(1, 30) + "\x05\r\n" + Lines(31, 32));
  Keys("\r\r\r");  // More? twice, then Enter at the end
  EXPECT_TRUE(ShowConferenceWelcome(ctx, Conf(2), WelcomeForm::Paged));
  EXPECT_EQ(Count("<More?>"), 2u) << shown;
  // The first question comes after 23 lines, the second at the break.
  const size_t first = shown.find("<More?>");
  EXPECT_LT(shown.find("Line 23\r\n"), first);
  EXPECT_GT(shown.find("Line 24\r\n"), first);
  const size_t second = shown.find("<More?>", first + 1);
  EXPECT_LT(shown.find("Line 30\r\n"), second);
  EXPECT_GT(shown.find("Line 31\r\n"), second);
  EXPECT_FALSE(Shown("\x05"));
  EXPECT_NE(shown.find("<Enter>", shown.find("Line 32\r\n")), std::string::npos);
}

TEST_F(WelcomeTest, OnlyThePagedFormClearsTheScreen) {
  Welcome("BBS", "Hello\r\n");
  SendText(ctx, "Before\r\n");
  // One Enter answers the wait that closes the paged form. None is queued for the plain form
  // further down, which does not wait.
  Keys("\r");
  ShowConferenceWelcome(ctx, Conf(2), WelcomeForm::Paged);
  EXPECT_EQ(ScreenRowText(ctx, 0).substr(0, 5), "Hello");

  // The screen is cleared again so that "Before" is back on row 0. The plain form leaves it there
  // and sends an empty line first, which puts "Hello" on row 2.
  SendText(ctx, "\x1b[2JBefore\r\n");
  shown.clear();
  ShowConferenceWelcome(ctx, Conf(2), WelcomeForm::Plain);
  EXPECT_EQ(ScreenRowText(ctx, 0).substr(0, 6), "Before");
  EXPECT_EQ(ScreenRowText(ctx, 2).substr(0, 5), "Hello");
  EXPECT_FALSE(Shown("<Enter>"));
}

TEST_F(WelcomeTest, DecliningStopsWithoutWaiting) {
  Welcome("BBS", Lines(1, 30));
  // Declining also skips the closing Enter question, so no further key is queued.
  Keys("N\r");
  EXPECT_TRUE(ShowConferenceWelcome(ctx, Conf(2), WelcomeForm::Paged));
  EXPECT_TRUE(Shown("Line 23\r\n"));
  EXPECT_FALSE(Shown("Line 24"));
  EXPECT_FALSE(Shown("<Enter>"));
}

TEST_F(WelcomeTest, AnsiCallersGetTheColourFile) {
  // Both versions exist throughout, so the caller's ANSI setting alone decides between them.
  Welcome("BBS", "plain\r\n");
  Welcome("CBS", "\x1b[1;33mcolour\r\n");
  ctx.session.CallerHasAnsi = true;
  EXPECT_TRUE(ShowConferenceWelcome(ctx, Conf(2), WelcomeForm::Plain));
  EXPECT_TRUE(Shown("colour")) << shown;
  EXPECT_FALSE(Shown("plain"));

  ctx.session.CallerHasAnsi = false;
  shown.clear();
  EXPECT_TRUE(ShowConferenceWelcome(ctx, Conf(2), WelcomeForm::Plain));
  // The exact text shows the plain form's leading empty line and that no prompt follows.
  EXPECT_EQ(shown, "\r\nplain\r\n");
}

}  // namespace
}  // namespace kavel
