// MESSAGES.DAT and the index files, byte for byte, from boards written by
// the fixture library and read back through the door's message base.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/core/door_config.h"
#include "door/records/bytes.h"
#include "door/records/mbf.h"
#include "door/records/qwk_format.h"
#include "door/records/qwk_index_record.h"
#include "door/records/text_helpers.h"
#include "tests/download/packet_board.h"
#include "tests/support/door_context.h"

namespace kavel::test {
namespace {

// Expected index entries come from the door's own encoder, so tests built on this helper check
// block numbers and order, while the byte layout itself is pinned by the literals in the first
// test and in the test of conference 300. The length 5 is passed explicitly because the record
// holds zero bytes that would end a C string.
std::string IndexRecord(uint32_t block, uint16_t conference) {
  uint8_t r[5];
  EncodeIndexRecord(block, conference, r);
  return std::string(reinterpret_cast<char*>(r), 5);
}

TEST(MessagesDat, OneLineMessageIsHeaderAndOneTextBlock) {
  PacketBoard b;
  b.board.AddConference(1, "General").AddMessage("Ann Lee", "All", "Hi").Lines = {"Hello"};
  b.Write();
  b.Enter(1);
  b.Build({1});

  ExpectedHeader h;
  h.Number = "1";
  h.From = "ANN LEE";
  h.Subject = "Hi";
  // The text is 5 letters and the 0xE3 line end, 6 bytes, so 122 spaces fill the block to 128.
  EXPECT_EQ(b.Packet("MESSAGES.DAT"),
            LeadingBlock() + h.Bytes() + "Hello\xE3" + std::string(122, ' '));
  // The first four bytes are the block number as a Microsoft binary float: 2 is 0.5 times 2 to the
  // power 2, so the exponent byte is 128 + 2 = 0x82 and the mantissa is zero. The fifth byte is
  // the conference. Blocks count from 1 and the leading block is number 1, so the first header is
  // block 2.
  EXPECT_EQ(b.Packet("001.NDX"), std::string("\0\0\0\x82\x01", 5));
  EXPECT_FALSE(b.Has("PERSONAL.NDX")) << "no message is to the caller";
  EXPECT_EQ(b.packet.MessageCount, 1u);
  // Leading block, header and one block of text.
  EXPECT_EQ(PacketBlocks(b.packet), 3u);
}

TEST(MessagesDat, TextFillingItsLastBlockGetsNoExtraBlock) {
  PacketBoard b;
  auto& c = b.board.AddConference(1, "General");
  // Two lines of 63 characters with their line ends make 2 * 64 = 128 bytes, exactly one block.
  // The next message has 128 characters and a line end, 129 bytes, and so spills a single byte
  // into a second text block.
  c.AddMessage("Ann Lee", "All", "Full").Lines = {std::string(63, 'a'), std::string(63, 'b')};
  c.AddMessage("Ann Lee", "All", "Over").Lines = {std::string(128, 'c')};
  b.Write();
  b.Enter(1);
  b.Build({1});

  std::string dat = b.Packet("MESSAGES.DAT");
  ExpectedHeader first;
  first.Number = "1";
  first.From = "ANN LEE";
  first.Subject = "Full";
  ExpectedHeader second = first;
  second.Number = "2";
  second.Subject = "Over";
  // The block count of a header includes the header itself: 1 + 2 text blocks.
  second.Blocks = 3;
  second.Logical = 2;
  EXPECT_EQ(dat, LeadingBlock() + first.Bytes() + std::string(63, 'a') + "\xE3" +
                     std::string(63, 'b') + "\xE3" + second.Bytes() +
                     Blocks(std::string(128, 'c') + "\xE3"));
  // The first message takes a header and one text block, blocks 2 and 3, so the second header is
  // block 4. An extra empty text block would move it to 5.
  EXPECT_EQ(b.Packet("001.NDX"), IndexRecord(2, 1) + IndexRecord(4, 1));
}

// The first message covers the fields that need changing on the way: names in capitals, a name too
// long for its field, a subject with special characters, and a date and time whose single digits
// need a leading zero.
TEST(MessagesDat, HeaderFieldsFromTheHostHeader) {
  PacketBoard b;
  auto& c = b.board.AddConference(1, "General");
  auto& m = c.AddMessage("Bartholomew Fitzgerald-Smythe", "alice wong", "$A[Re]: 100%% ~done~");
  m.When = {1996, 1, 5, 9, 5};
  m.ReplyTo = 17;
  m.Lines = {"x"};
  auto& late = c.AddMessage("Ann Lee", "All", "Late");
  late.When = {1996, 12, 25, 23, 10};
  late.Lines = {"x"};
  b.Write();
  b.Enter(1);
  b.Build({1});

  std::string dat = b.Packet("MESSAGES.DAT");
  ExpectedHeader h;
  h.Number = "1";
  h.Date = "01-05-96";
  h.Time = "09:05";
  h.To = "ALICE WONG";
  // The sender's name is cut to 25 characters, the width of the field.
  h.From = "BARTHOLOMEW FITZGERALD-SM";
  // The dollar sign, brackets and tildes are gone and the doubled percent sign is single.
  h.Subject = "ARe: 100% done";
  h.Reference = "17";
  EXPECT_EQ(dat.substr(128, 128), h.Bytes());
  QwkHeader second;
  // The second header starts after the leading block and the two blocks of the first message, 3 *
  // 128 = 384.
  DecodeQwkHeader(reinterpret_cast<const uint8_t*>(dat.data()) + 384, second);
  EXPECT_EQ(second.Date, "12-25-96");
  EXPECT_EQ(second.Time, "23:10");
  // A message that answers nothing has a blank reference field, not a zero.
  EXPECT_EQ(second.Reference, std::string(8, ' '));
}

TEST(MessagesDat, HostTimeOfHour24) {
  // The fixture writes the hours 0-23 only; the host's 24:10 goes straight
  // into the header record.
  kavel::test::DoorContext ctx;
  MessageHeader m;
  m.Number = 12;
  m.Date = "10-01-96";
  m.Time = "24:10";
  // The header is made directly from a host record, without a board, since only the conversion of
  // the time is at stake: hour 24 must come out as 00 with the minutes kept.
  QwkHeader h = MakeQwkHeader(ctx, m, 1, 1);
  EXPECT_EQ(h.Time, "00:10");
}

// The status character combines two facts, private or not and received or not, giving four marks.
// The last two cases show that privacy 2 is marked like 0 and 3 like 1, and that the sysop having
// read a message does not make it received.
TEST(MessagesDat, StatusByPrivacyAndReceived) {
  struct Case {
    uint8_t privacy, status;
    char shown;
  } cases[] = {
      {0, 0, ' '}, {1, 0, '*'}, {0, StatusReceived, '-'}, {1, StatusReceived, '+'},
      {2, StatusReceived | StatusMailed, '-'}, {3, StatusSysopRead, '*'},
  };
  PacketBoard b;
  auto& c = b.board.AddConference(1, "General");
  for (const Case& k : cases) {
    auto& m = c.AddMessage("Ann Lee", "Bob Roe", "S");
    m.Privacy = k.privacy;
    m.Status = k.status;
    m.Lines = {"x"};
  }
  b.Write();
  b.Enter(1);
  b.Build({1});
  std::string dat = b.Packet("MESSAGES.DAT");
  // Each message is a header and one text block, 256 bytes, so header i starts at 128 + i * 256
  // and its first byte is the status. The fourth message, i = 3, is at 896.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(dat[128 + i * 256], cases[i].shown) << "message " << i + 1;
}

// Four messages separate the ways of being addressed: to everyone, by a leading 0x15 that stands
// for whoever reads, by name in another case, and a letter the caller wrote, which is not
// personal.
TEST(MessagesDat, MessagesToTheCallerGoToThePersonalIndex) {
  PacketBoard b;
  auto& c = b.board.AddConference(1, "General");
  c.AddMessage("Ann Lee", "All", "Public").Lines = {"x"};
  c.AddMessage("Ann Lee", "\x15whoever reads", "Everyone").Lines = {"x"};
  c.AddMessage("Ann Lee", "john doe", "By name").Lines = {"x"};
  c.AddMessage("John Doe", "Ann Lee", "From the caller").Lines = {"x"};
  b.Write();
  b.Enter(1);
  b.Build({1});

  std::string dat = b.Packet("MESSAGES.DAT");
  // The second header is at 384, and the addressee is the 25 bytes from offset 21 in it: 8 letters
  // and 17 spaces.
  EXPECT_EQ(dat.substr(384 + 21, 25), "JOHN DOE" + std::string(17, ' '))
      << "0x15 addressee shows the caller";
  EXPECT_EQ(dat.substr(640 + 21, 25), "JOHN DOE" + std::string(17, ' '));
  // The personal index repeats the entries of messages 2 and 3. It does not take them out of the
  // conference's own index, which still lists all four.
  EXPECT_EQ(b.Packet("PERSONAL.NDX"), IndexRecord(4, 1) + IndexRecord(6, 1));
  EXPECT_EQ(b.Packet("001.NDX"),
            IndexRecord(2, 1) + IndexRecord(4, 1) + IndexRecord(6, 1) + IndexRecord(8, 1));
  EXPECT_EQ(b.packet.PersonalCount, 2u);
}

// The index has one byte for the conference, so 300 cannot be stored there and zero is written
// instead. The header has a 16-bit field and keeps the real number.
TEST(MessagesDat, ConferenceAbove255HasItsNumberInTheHeaderAndZeroInTheIndex) {
  PacketBoard b;
  b.board.AddConference(1, "General").AddMessage("Ann Lee", "All", "One").Lines = {"x"};
  b.board.AddConference(300, "Far").AddMessage("Ann Lee", "John Doe", "Two").Lines = {"x"};
  b.Write();
  b.Enter(1);
  b.Enter(300);
  b.Build({1, 300});

  std::string dat = b.Packet("MESSAGES.DAT");
  const auto* block = reinterpret_cast<const uint8_t*>(dat.data()) + 384;
  EXPECT_EQ(GetWord(block, 123), 300);
  EXPECT_EQ(GetWord(block, 125), 2) << "logical numbers run across conferences";
  // Block 4 as a Microsoft binary float has the exponent byte 0x83, one more than block 2. The
  // literal needs its length, as it starts and ends with zero bytes.
  EXPECT_EQ(b.Packet("300.NDX"), std::string("\0\0\0\x83\0", 5));  // block 4
  EXPECT_EQ(b.Packet("PERSONAL.NDX"), IndexRecord(4, 0));
}

TEST(MessagesDat, ConferenceWithoutMessagesOrIndexWantedLeavesNoIndexFile) {
  PacketBoard b;
  b.board.AddConference(1, "General").AddMessage("Ann Lee", "All", "Old").Lines = {"x"};
  b.board.AddConference(2, "Chat").AddMessage("Ann Lee", "John Doe", "New").Lines = {"x"};
  b.Write();
  // The only message of conference 1 is number 1, so with the last read pointer at 1 nothing there
  // is new.
  b.Enter(1).LastRead = 1;
  b.Enter(2);
  b.Build({1, 2});
  EXPECT_FALSE(b.Has("001.NDX"));
  EXPECT_TRUE(b.Has("002.NDX"));

  // Turning the indexes off must leave none behind, not even those of the build just before. The
  // messages are still packed: leading block, header and one text block.
  b.ctx.control.SendNdx = false;
  b.Build({1, 2});
  EXPECT_FALSE(b.Has("002.NDX"));
  EXPECT_FALSE(b.Has("PERSONAL.NDX"));
  EXPECT_EQ(b.Packet("MESSAGES.DAT").size(), 3u * 128);
}

TEST(MessagesDat, LineLimitSplitsAMessageIntoParts) {
  PacketBoard b;
  b.WriteLongMessage("Ann Lee", "John Doe", "Long", 40, 15);
  b.Build({1});

  std::string t1 = Blocks(NumberedLines(1, 15) + ContinuedTail);
  std::string t2 = Blocks(ContinuedHead + NumberedLines(16, 29) + ContinuedTail);
  std::string t3 = Blocks(ContinuedHead + NumberedLines(30, 40));
  ExpectedHeader h;
  h.Number = "1";
  h.To = "JOHN DOE";
  h.From = "ANN LEE";
  h.Subject = "Long";
  // All parts share the message number, addressee and subject and differ in logical number and
  // block count. The text is already padded to whole blocks, so dividing by 128 is exact, and 1 is
  // added for the header.
  auto part = [&](uint16_t logical, const std::string& text) {
    ExpectedHeader p = h;
    p.Logical = logical;
    p.Blocks = static_cast<int>(text.size() / 128) + 1;
    return p.Bytes() + text;
  };
  EXPECT_EQ(b.Packet("MESSAGES.DAT"), LeadingBlock() + part(1, t1) + part(2, t2) + part(3, t3));
  // A part starts where the one before it ends: its first block, plus its header, plus its text
  // blocks.
  uint32_t second = 2 + 1 + static_cast<uint32_t>(t1.size() / 128);
  uint32_t third = second + 1 + static_cast<uint32_t>(t2.size() / 128);
  // Each part of a personal message gets its own index entry, so the reader can find all of them.
  EXPECT_EQ(b.Packet("PERSONAL.NDX"), IndexRecord(2, 1) + IndexRecord(second, 1) +
                                          IndexRecord(third, 1));
  EXPECT_EQ(b.packet.MessageCount, 3u);
}

// Fifteen text lines and the tear line are exactly the 16 allowed. A split made as soon as the
// limit is reached, without looking for a line that is really stored, would give an empty second
// part.
TEST(MessagesDat, SplitWaitsForAFollowingLine) {
  PacketBoard b;
  auto& c = b.board.AddConference(1, "Fido");
  c.NetId = "FN";
  auto& m = c.AddMessage("Ann Lee", "All", "Exact");
  for (int i = 1; i <= 15; ++i) m.Lines.push_back("L");
  m.Lines.push_back("---");
  m.Lines.push_back("");  // dropped after the tear line: no part of its own
  b.Write();
  // The conference's network must be named in this list for its limits to be tested here, so the
  // tag is the same as in NetId.
  b.ctx.config.NetworkList = "FN ";
  b.ctx.config.MessageLength[1] = 16;
  b.Enter(1);
  b.Build({1});
  EXPECT_EQ(b.packet.MessageCount, 1u);
}

TEST(MessagesDat, NetworkWidthWrapsTextBeforeTheTearLineOnly) {
  PacketBoard b;
  auto& c = b.board.AddConference(1, "Fido");
  c.NetId = "FN";
  c.AddMessage("Ann Lee", "All", "Wrap").Lines = {
      "The quick brown fox jumps over the lazy dog", "---",
      " * Origin: a rather long origin line that is kept whole (1:2/3)"};
  b.Write();
  b.ctx.config.NetworkList = "FN ";
  b.ctx.config.MessageWidth[1] = 30;
  b.Enter(1);
  b.Build({1});
  std::string dat = b.Packet("MESSAGES.DAT");
  // The first piece is 26 characters with its trailing space, which is kept; "over" would fill
  // column 30 and moves to the next line. The origin line is twice as long as the width and stays
  // whole, because it follows the tear line.
  EXPECT_EQ(dat.substr(256, 128),
            Blocks("The quick brown fox jumps \xE3over the lazy dog\xE3---\xE3"
                   " * Origin: a rather long origin line that is kept whole (1:2/3)\xE3"));
}

TEST(MessagesDat, PlainCharacterConferenceFiltersText) {
  PacketBoard b;
  auto& c = b.board.AddConference(1, "Plain");
  c.SevenBit = true;
  c.AddMessage("Ann Lee", "All", "8-bit").Lines = {"caf\x82 \x18", "## Node"};
  b.board.AddConference(2, "Any").AddMessage("Ann Lee", "All", "8-bit").Lines = {"caf\x82 \x18"};
  b.Write();
  // The flag is set on the door's record of the conference as well as on the fixture's, before the
  // build.
  b.Enter(1).Flags |= FlagSevenBit;
  b.Enter(2);
  b.Build({1, 2});
  std::string dat = b.Packet("MESSAGES.DAT");
  // Both the 8-bit letter and the control character become tildes. The net line is stored as a
  // tear line of its own and a line starting with an asterisk.
  EXPECT_EQ(dat.substr(256, 128), Blocks("caf~ ~\xE3---\xE3 * Node\xE3"));
  // Without the flag the 8-bit letter stays, but the control character is still replaced.
  EXPECT_EQ(dat.substr(512, 128), Blocks("caf\x82 ~\xE3"));
}

// Every kind of line stored as its pieces are, through the filter: the
// plain lines that skip the pieces must come out the same.
TEST(MessagesDat, EveryLineIsStoredAsItsPiecesAre) {
  // Lengths of 30 and 31 lie on both sides of the wrap width used below, and 253 to 256 around the
  // one-byte length limit. The last few begin like special lines without being tear lines.
  const std::vector<std::string> before = {
      "",  "plain line", "tab\there", std::string(30, 'w'), std::string(31, 'w'),
      "caf\x82 \x01 ctl", std::string(253, 'l'), std::string(254, 'l'), std::string(255, 'l'),
      std::string(256, 'l'), std::string(300, 'l'),
      "-dash", "_under", "#hash", " lead", ".dot", "--- "};
  const std::vector<std::string> after = {"  ", "", "after the tear", "## net after", "last"};
  // Each tear line, and a net line that brings its own, in a message of
  // its own, with what follows a tear.
  std::vector<std::vector<std::string>> messages;
  for (const char* tear : {"---", "___ tear", "## net", "\xFE fe"}) {
    messages.push_back(before);
    messages.back().push_back(tear);
    messages.back().insert(messages.back().end(), after.begin(), after.end());
  }
  struct Case {
    bool sevenBit;
    uint16_t width;  // 0: the conference has no network width
  } cases[] = {{false, 0}, {true, 0}, {false, 30}, {true, 30}};
  for (const Case& k : cases) {
    for (const std::vector<std::string>& lines : messages) {
      PacketBoard b;
      auto& c = b.board.AddConference(1, "Lines");
      c.SevenBit = k.sevenBit;
      if (k.width) c.NetId = "FN";
      c.AddMessage("Ann Lee", "All", "Lines").Lines = lines;
      b.Write();
      if (k.width) {
        b.ctx.config.NetworkList = "FN ";
        b.ctx.config.MessageWidth[1] = k.width;
      }
      Conference& entered = b.Enter(1);
      if (k.sevenBit) entered.Flags |= FlagSevenBit;
      b.Build({1});

      std::string text;
      // This must live across the lines of a message, since a tear line changes how the later ones
      // are cut up.
      bool afterTear = false;
      std::vector<std::string> pieces;
      for (const std::string& line : lines) {
        // The expected text is made with the door's own functions, so the test proves that two
        // ways of storing agree, not that either is right. Nothing here adds a line end, so the
        // pieces and the filter must supply it.
        QwkLinePieces(line, afterTear, k.width ? k.width : NoMessageWidth, pieces);
        for (const std::string& piece : pieces)
          for (char ch : piece) text += FilterQwkChar(ch, k.sevenBit);
      }
      // Comparing to the end of the file also catches a surplus block.
      EXPECT_EQ(b.Packet("MESSAGES.DAT").substr(256), Blocks(text))
          << "seven-bit " << k.sevenBit << ", width " << k.width << ", tear " << lines[before.size()];
    }
  }
}

TEST(MessagesDat, HiddenLinesOnlyWhenWanted) {
  PacketBoard b;
  b.board.AddConference(1, "General").AddMessage("Ann Lee", "All", "H").Lines = {";rep: 12", "Body"};
  b.Write();
  b.Enter(1);
  b.Build({1});
  EXPECT_EQ(b.Packet("MESSAGES.DAT").substr(256), Blocks("Body\xE3"));
  b.ctx.control.HiddenHeaders = true;
  b.Build({1});
  // The literal is split after \xE3 because the B of Body is a hex digit and would be read as part
  // of the escape.
  EXPECT_EQ(b.Packet("MESSAGES.DAT").substr(256), Blocks(";rep: 12\xE3" "Body\xE3"));
}

TEST(MessagesDat, MissingTextIsStoredAsCorruptedAndTheNextMessageIsFound) {
  PacketBoard b;
  auto& c = b.board.AddConference(1, "General");
  c.AddMessage("Ann Lee", "All", "One").Lines = {"first"};
  // The message keeps its header in the host's base but has no text to read.
  c.AddMessage("Ann Lee", "All", "Two").WriteText = false;
  c.AddMessage("Ann Lee", "All", "Three").Lines = {"third"};
  b.Write();
  b.Enter(1);
  b.Build({1});

  std::string dat = b.Packet("MESSAGES.DAT");
  const std::string dir = b.board.FindConference(1)->Dir;
  // The 0x18 before SOM1 passes the text filter and is a tilde in the packet, while the log keeps
  // the raw byte.
  std::string text = "CORRUPTED [" + dir + "\\GTMSGS\\00001.MES] ~SOM1";
  EXPECT_EQ(dat.substr(512, 128), Blocks(text));
  // The third header is at 640 and its text at 768, so the damaged message still takes exactly two
  // blocks.
  EXPECT_EQ(dat.substr(768, 128), Blocks("third\xE3"));
  EXPECT_NE(b.Log().find("CORRUPTED [" + dir + "\\GTMSGS\\00001.MES] \x18SOM1"),
            std::string::npos);
  EXPECT_NE(b.shown.find("CORRUPTED ["), std::string::npos);
}

// Headers are completed in place; once MESSAGES.DAT is larger than what is
// buffered, some of them lie in the file already.
TEST(MessagesDat, LargePacketHeadersAndIndexesStayConsistent) {
  PacketBoard b;
  auto& c = b.board.AddConference(1, "General");
  for (int i = 0; i < 300; ++i) {
    auto& m = c.AddMessage("Ann Lee", i % 7 ? "All" : "John Doe", "Bulk");
    // Lines run from 60 to 129 characters and messages from 3 to 13 lines, so block counts vary
    // and a wrong one shifts every later header.
    for (int l = 0; l < 3 + i % 11; ++l) m.Lines.push_back(std::string(60 + (i * l) % 70, 'a' + l));
  }
  b.Write();
  b.Enter(1);
  b.Build({1});

  std::string dat = b.Packet("MESSAGES.DAT");
  std::string ndx = b.Packet("001.NDX");
  // Guards the test itself: with less data the early headers might still be in memory when they
  // are completed.
  ASSERT_GT(dat.size(), 2 * PacketBufferSize);
  ASSERT_EQ(ndx.size(), 300u * 5);
  size_t block = 1;
  // The loop walks the file by the block counts in the headers. Here block is counted from 0, the
  // index from 1. Message 1 has three lines of 60, 183 bytes with line ends, so 2 text blocks and
  // a count of 3; the next header is then at block 4, index 5.
  for (uint16_t n = 1; n <= 300; ++n) {
    const auto* rec = reinterpret_cast<const uint8_t*>(ndx.data()) + (n - 1) * 5;
    ASSERT_EQ(DecodeMbf(rec), block + 1) << "message " << n;
    QwkHeader h;
    DecodeQwkHeader(reinterpret_cast<const uint8_t*>(dat.data()) + block * 128, h);
    ASSERT_EQ(h.LogicalNumber, n);
    ASSERT_EQ(TrimRight(h.Number), std::to_string(n));
    int count = std::stoi(h.Blocks);
    size_t lines = 3 + (n - 1) % 11;
    size_t bytes = 0;
    for (size_t l = 0; l < lines; ++l) bytes += 60 + ((n - 1) * l) % 70 + 1;
    ASSERT_EQ(count, static_cast<int>(1 + (bytes + 127) / 128)) << "message " << n;
    block += count;
  }
  // The walk must end exactly at the end of the file, with no gap or leftover block.
  EXPECT_EQ(block * 128, dat.size());
}

TEST(MessagesDat, UnwritableWorkDirectoryIsFatal) {
  PacketBoard b;
  // The qualified call takes the base class's Write instead of the one the other tests use.
  b.MsgBoard::Write();  // without the work directory
  ExpectFatal(
      b, [&] { CreateMessagesDat(b.ctx, b.packet); },
      "I/O error [3] on file [C:\\KAVEL1.WRK\\MESSAGES.DAT]");
}

}  // namespace
}  // namespace kavel::test
