// The plain transcript of the local screen reads as lines: a carriage
// return without a line feed (a line written over, as the new-files scan
// does) ends the line, wherever the writes are cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/terminal/screen_filter.h"
#include "door/terminal/transcript.h"
#include "tests/support/door_context.h"
#include "tests/support/quiet_context.h"

namespace kavel::test {
namespace {

// What the transcript shows of the writes, each made by `write`.
std::string Plain(const std::vector<std::string>& writes, void (*write)(Context&, std::string_view)) {
  auto ctx = NewDoorContext();
  std::string shown;
  ShowTranscript(*ctx, [&](std::string_view text) { shown += text; });
  for (const std::string& w : writes) write(*ctx, w);
  return shown;
}

void SendThroughFilter(Context& ctx, std::string_view text) { (void)ScreenFilter(ctx, text); }

TEST(Transcript, ABareCarriageReturnEndsTheLine) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    const char* plain;
  } cases[] = {
      {"line ends stay as they are", {"one\r\ntwo\r\n"}, "one\r\ntwo\r\n"},
      {"a line written over", {"New files scan\rNew files scan complete\r\n"},
       "New files scan\r\nNew files scan complete\r\n"},
      {"the CR at the end of one write, the LF in the next", {"one\r", "\ntwo\r\n"}, "one\r\ntwo\r\n"},
      {"the CR at the end of one write, text in the next", {"scan\r", "scan complete\r\n"},
       "scan\r\nscan complete\r\n"},
      {"escapes dropped around it", {"\x1b[1mA\r\x1b[0mB\r\n"}, "[1mA\r\n[0mB\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Plain(c.writes, TranscriptWrite), c.plain);
  }
}

// What the screen writes over is not kept in plain text to glue the next
// text to it: a glyph shown and backspaced over in one output (the
// progress mark) is dropped with its backspace, a line written over from
// its start (cursor back to column 1) ends there.
TEST(Transcript, WhatIsWrittenOverIsNotGluedToWhatFollows) {
  struct Case {
    const char* name;
    std::vector<std::string> sends;  // each as one SendText
    const char* plain;
  } cases[] = {
      {"the progress mark", {"Initialising the door...", "\x1b[0m\xC4\b", "\x1b[0m\\\b", " Time left: 60 minutes\r\n"},
       "Initialising the door... Time left: 60 minutes\r\n"},
      {"a rub-out keeps its backspaces", {"Command: ", "Q", "\b \b", "L", "\r\n"}, "Command: Q\b \bL\r\n"},
      {"a line written over",
       {"\x1b[80DNew files scan \x1b[s", "\x1b[80D\x1b[KNew files scan complete\r\n"},
       "New files scan \r\nNew files scan complete\r\n"},
      {"back to the start of an empty line", {"\x1b[80DChecking\r\n"}, "Checking\r\n"},
      {"a count written over in place keeps its backspaces", {"left: 15", "\b\b14\r\n"}, "left: 15\b\b14\r\n"},
      {"a lone glyph is written with its output", {"More? [Y/n]", ":"}, "More? [Y/n]:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Plain(c.sends, SendThroughFilter), c.plain);
  }
}

}  // namespace
}  // namespace kavel::test
