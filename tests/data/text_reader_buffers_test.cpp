// The forward text reader hands back the lines of each message exactly, also
// when one result vector is reused for messages of different lengths (its
// strings keep their buffers from message to message).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/data/message_text.h"
#include "tests/support/msg_board.h"

namespace kavel {
namespace {

TEST(TextReaderBuffers, LongShortEmptyAndMissingTextsInOneVector) {
  test::MsgBoard b;
  auto& c = b.board.AddConference(1, "General");
  const std::vector<std::vector<std::string>> texts = {
      {std::string(200, 'a'), "second line", "", "fourth", "fifth and last"},
      {"x"},
      {},
      {"", ""},
      {"after the missing one"},  // message 6; 5 has no text
      {std::string(300, 'b'), "y", "z", "again", "more lines", "than", "before"},
      {"short"},
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    c.AddMessage("Ann Lee", "All", "S").Lines = texts[i];
    if (i == 3) c.AddMessage("Ann Lee", "All", "Gone").WriteText = false;
  }
  b.Write();
  Conference& conf = b.Enter(1);
  MessageTextReader reader;
  std::vector<std::string> lines;
  uint16_t number = 1;
  for (size_t i = 0; i < texts.size(); ++i, ++number) {
    if (number == 5) {
      EXPECT_FALSE(ReadMessageText(b.ctx, reader, conf, number, lines));
      EXPECT_TRUE(lines.empty());
      ++number;
    }
    ASSERT_TRUE(ReadMessageText(b.ctx, reader, conf, number, lines)) << number;
    EXPECT_EQ(lines, texts[i]) << "message " << number;
  }
  CloseMessageText(b.ctx, reader);
}

}  // namespace
}  // namespace kavel
