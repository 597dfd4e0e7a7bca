// Every byte value through the writer's character filter, in a conference
// with the full character set and in one asking for plain characters: the
// stored text must be what FilterQwkChar gives byte by byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/download/packet_board.h"

namespace kavel::test {
namespace {

TEST(MessagesDatFilter, EveryByteValueAsFilterQwkCharGivesIt) {
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain characters" : "full character set");
    PacketBoard b;
    b.board.AddConference(1, "General");
    b.Write();
    Conference& conf = b.Enter(1);
    if (plain) conf.Flags |= FlagSevenBit;

    // One line per byte value behind a letter, so that no line is a net
    // or tear line; a tab would be expanded, so it is left out.
    std::vector<std::string> lines;
    std::string expected;
    for (int v = 0; v < 256; ++v) {
      char c = static_cast<char>(v);
      if (c == '\t') continue;
      lines.push_back(std::string("x") + c);
      expected += std::string("x") + FilterQwkChar(c, plain) + QwkLineEnd;
    }
    MessageHeader h;
    h.Number = 1;
    h.From = "Ann Lee";
    h.To = "All";
    h.Subject = "Bytes";
    h.Date = " 3-07-96";
    h.Time = " 9:05";
    CreateMessagesDat(b.ctx, b.packet);
    BeginQwkConference(b.ctx, b.packet, conf);
    WriteQwkMessage(b.ctx, b.packet, h, lines);
    CloseMessagesDat(b.ctx, b.packet);

    EXPECT_EQ(b.Packet("MESSAGES.DAT").substr(256), Blocks(expected));
  }
}

}  // namespace
}  // namespace kavel::test
