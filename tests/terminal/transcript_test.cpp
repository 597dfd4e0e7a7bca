// The plain transcript of the local screen reads as lines: a carriage
// return without a line feed (a line written over, as the new-files scan
// does) ends the line, wherever the writes are cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/terminal/transcript.h"
#include "tests/support/door_context.h"
#include "tests/support/quiet_context.h"

namespace kavel::test {
namespace {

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
    auto ctx = NewDoorContext();
    std::string shown;
    ShowTranscript(*ctx, [&](std::string_view text) { shown += text; });
    for (const std::string& w : c.writes) TranscriptWrite(*ctx, w);
    EXPECT_EQ(shown, c.plain);
  }
}

}  // namespace
}  // namespace kavel::test
