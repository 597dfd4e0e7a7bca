// The N)ew mail count: per conference and in total, without limits, without
// writing anything, with paging and the abort key.
#include <string>

#include <gtest/gtest.h>

#include "door/download/new_mail_check.h"
#include "tests/download/download_board.h"

namespace kavel::test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The transcript shows code page 437 as UTF-8.
std::string Rule(int n) {
  // The rule character takes three bytes in UTF-8, so it can't be repeated with the fill
  // constructor of std::string, which takes a single char. It is appended as a string n times
  // instead.
  std::string s;
  for (int i = 0; i < n; ++i) s += "\u2500";
  return s;
}

// Each conference stands for one case: all mail, mail to the caller, a skipped area, and one
// already read to its end. The total is 300 + 3 = 303, so the message in the skipped conference is
// left out of it.
TEST(NewMailCheck, CountsWithoutLimitsAndWritesNothing) {
  DownloadBoard b;
  AddMessages(b.board.AddConference(1, "General"), 300);
  // Four messages, joined below with scan mode 1: two to the caller and the 0x15 one are counted,
  // the one to Bob is not. That gives 2 personal and 3 in total.
  auto& mail = b.board.AddConference(2, "Mail");
  AddMessages(mail, 2, "John Doe");
  AddMessages(mail, 1, "\x15" "Anyone");
  AddMessages(mail, 1, "Bob");
  AddMessages(b.board.AddConference(3, "Skipped"), 1);
  AddMessages(b.board.AddConference(4, "Read"), 1);
  b.Ready();
  b.Join(1);
  b.Join(2, 0, 1);
  b.Join(3, 0, 0);
  b.Join(4, 1);
  // Both limits lie below the 300 messages of conference 1, so a count that obeyed them would show
  // 100.
  b.ctx.control.MaxPerPacket = 100;
  b.ctx.control.MaxPerConference = 100;
  // Taken before the check runs, to be compared byte for byte afterwards.
  std::string ctl = b.File(b.board.FindConference(2)->Dir + "\\MESSAGE.CTL");

  NewMailCheck(b.ctx);

  EXPECT_TRUE(Contains(b.shown, "  Num Net/Conference    Flags Personal   Total\r\n" + Rule(46)));
  EXPECT_TRUE(Contains(b.shown, "    1  LO/General  ALL         0     300\r\n")) << b.shown;
  // 0x15 mail is in the total, not in the personal count.
  EXPECT_TRUE(Contains(b.shown, "    2  LO/Mail  YOU         2       3\r\n"));
  EXPECT_TRUE(Contains(b.shown, "    3  LO/Skipped  SKP  Area skipped\r\n"));
  EXPECT_FALSE(Contains(b.shown, "LO/Read")) << "nothing new there";
  EXPECT_TRUE(Contains(b.shown, "Personal:   2 messages\r\n   Total: 303 messages"));
  EXPECT_TRUE(Contains(b.Log(), "N)ew mail"));

  EXPECT_EQ(b.File(b.board.FindConference(2)->Dir + "\\MESSAGE.CTL"), ctl);
  for (const Conference& c : b.ctx.conferences.Entries) EXPECT_EQ(c.NewLastRead, c.LastRead);
  EXPECT_TRUE(b.WorkFiles().empty());
}

// Two ways of having nothing new: a pointer already at the last message, and a conference without
// messages. Neither may bring up the table head or the totals.
TEST(NewMailCheck, OnlyTheSorryLineWithoutNewMail) {
  DownloadBoard b;
  AddMessages(b.board.AddConference(1, "General"), 2);
  b.board.AddConference(2, "Empty");
  b.Ready();
  b.Join(1, 2);
  b.Join(2);
  NewMailCheck(b.ctx);
  EXPECT_TRUE(Contains(b.shown, "SORRY: No new messages are available for downloading at this time."));
  EXPECT_FALSE(Contains(b.shown, "Num Net/Conference"));
  EXPECT_FALSE(Contains(b.shown, "Total:"));
}

TEST(NewMailCheck, StoppingAtTheMorePromptStillShowsTheTotals) {
  DownloadBoard b;
  for (uint16_t n = 1; n <= 30; ++n) AddMessages(b.board.AddConference(n, "C" + std::to_string(n)), 1);
  b.Ready();
  for (uint16_t n = 1; n <= 30; ++n) b.Join(n);
  // Keys typed during the scan would be read by its abort test.
  auto sink = b.ctx.terminal.TranscriptSink;
  // The old sink runs first, so the prompt is recorded before the answer is typed. It is captured
  // by value because this assignment replaces it.
  b.ctx.terminal.TranscriptSink = [&b, sink](std::string_view s) {
    sink(s);
    if (s.find("More? [") != std::string_view::npos) b.Type("N\r");
  };
  NewMailCheck(b.ctx);
  // Two lines of head, then 21 conferences fill the screen.
  EXPECT_TRUE(Contains(b.shown, "LO/C21  "));
  EXPECT_FALSE(Contains(b.shown, "LO/C22  "));
  // With one message in each conference, the total equals the number of conferences listed before
  // the stop.
  EXPECT_TRUE(Contains(b.shown, "   Total: 21 messages"));
  // The prompt has consumed both the N and the Enter.
  EXPECT_TRUE(b.ctx.terminal.LocalKeys.empty());
}

TEST(NewMailCheck, AbortKey) {
  DownloadBoard b;
  AddMessages(b.board.AddConference(1, "General"), 3);
  b.Ready();
  b.Join(1);
  // The key is waiting before the check starts, so its abort test finds it. Unlike a stop at the
  // More prompt, this ends without totals.
  b.Type("\x03");
  NewMailCheck(b.ctx);
  EXPECT_TRUE(Contains(b.shown, "\r\n\r\nMail check aborted by user\r\n"));
  EXPECT_FALSE(Contains(b.shown, "Total:"));
}

}  // namespace
}  // namespace kavel::test
