// The message selection with a writer of another format: what it hands
// over and in which order, and that the packet's limits are judged on
// what the writer says it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/download/message_selection.h"
#include "tests/download/download_board.h"

namespace kavel::test {
namespace {

// Records the calls; each message takes `partsPerMessage` messages and
// `kPerMessage` K bytes of the packet.
class RecordingWriter final : public PacketWriter {
 public:
  uint32_t partsPerMessage = 1;
  uint32_t kPerMessage = 0;
  // Holds the calls in order as plain text, so one comparison with an expected list catches a
  // missing, an extra and a misplaced call alike.
  std::vector<std::string> calls;

  std::string ArchiveName(uint16_t) const override { return "TEST.PKT"; }
  std::string_view FormatName() const override { return "test"; }
  PacketCounts Begin() override { return Note("begin"); }
  PacketCounts BeginConference(const Conference& conference) override {
    // Only the conference's count goes back to zero; Messages and KBytes run on through the
    // packet, so the two message limits can be told apart.
    counts_.ConferenceMessages = 0;
    return Note("conference " + std::to_string(conference.Number));
  }
  PacketCounts Message(const PacketMessage& m) override {
    std::string text;
    // The bar after each line keeps the division into lines visible in the recorded call.
    for (const std::string& line : m.Lines) text += line + "|";
    return Took(m.Header, "message " + m.Header.Subject + " " + text);
  }
  PacketCounts CorruptedMessage(const MessageHeader& header, std::string_view text) override {
    // The first 11 characters are enough to recognise the notice; the rest of its text stays out
    // of the comparison.
    return Took(header, "corrupted " + header.Subject + " " + std::string(text.substr(0, 11)));
  }
  void EndConference() override { Note("end"); }
  // This call and the three below leave no entry in calls, so the expected lists neither require
  // nor forbid them.
  void NetStatus() override {}
  void EndMessages() override {}
  DisplayFiles AddControlFiles() override { return {}; }
  void AddPointerFile() override {}
  void Abandon() override {}

 private:
  PacketCounts Note(const std::string& call) {
    calls.push_back(call);
    return counts_;
  }
  // Raises the counts before Note copies them out, so what the selection gets back already
  // includes this message. With partsPerMessage at 2, the third message returns Messages as 6.
  PacketCounts Took(const MessageHeader& header, const std::string& call) {
    counts_.Messages += partsPerMessage;
    counts_.ConferenceMessages += partsPerMessage;
    counts_.KBytes += kPerMessage;
    if ((header.Status & StatusReceived) != 0) {
      ++counts_.Personal;
      ++counts_.ConferencePersonal;
    }
    return Note(call);
  }
  PacketCounts counts_;
};

// The listener the builder would be: what each conference came to.
struct Tallies final : SelectionListener {
  std::vector<std::string> ends;
  void ConferenceStarts(const Conference&) override {}
  void ConferenceEnds(const Conference& conference, const ConferenceTally& t) override {
    ends.push_back(std::to_string(conference.Number) + ": " + std::to_string(t.Taken) + " taken, " +
                   std::to_string(t.Personal) + " personal, " + std::to_string(t.Remaining) + " remaining");
  }
};

TEST(MessageSelection, HandsEachMessageToTheWriterInConferenceOrder) {
  DownloadBoard b;
  auto& general = b.board.AddConference(1, "General");
  AddMessages(general, 1);
  // Stored with a header but no text, which is what leads the selection to CorruptedMessage
  // instead of Message.
  general.AddMessage("Ann Lee", "All", "Lost").WriteText = false;
  AddMessages(b.board.AddConference(2, "Tech"), 1, "John Doe");
  // Conferences and messages must be in place before Ready writes the board, and Join opens a base
  // that has to be written by then.
  b.Ready();
  b.Join(1);
  b.Join(2);
  RecordingWriter writer;
  Tallies tallies;

  const SelectionResult r = SelectIntoPacket(b.ctx, 1000, writer, tallies);

  EXPECT_EQ(r.End, SelectionEnd::Done);
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"begin", "conference 1", "message Note 1 Text 1|",
                                                    "corrupted Lost CORRUPTED [", "end", "conference 2",
                                                    "message Note 1 Text 1|", "end"}));
  // The caller's mark is on the header the writer got.
  EXPECT_EQ(tallies.ends, (std::vector<std::string>{"1: 2 taken, 0 personal, 0 remaining",
                                                    "2: 1 taken, 1 personal, 0 remaining"}));
  // The corrupted message counts like the others: two from conference 1 and one from conference 2.
  EXPECT_EQ(r.Counts.Messages, 3u);
  // The pointer also moves past the corrupted message, number 2.
  EXPECT_EQ(b.ctx.conferences.Entries[0].NewLastRead, 2);
  EXPECT_EQ(b.ctx.conferences.Entries[1].NewLastRead, 1);
}

// The limits count what the writer reports: parts of a split message, the
// size of its own message file.
TEST(MessageSelection, LimitsAreJudgedOnTheWritersCounts) {
  // Two parts a message reach 6 a packet after the third message, and 4 a conference after the
  // second. At 3 K each, two messages make 6 K, still under 7, so a third is taken and brings it
  // to 9 K.
  struct Case {
    const char* what;
    uint32_t parts, kPerMessage;
    uint16_t maxPerConference, maxPerPacket;
    uint32_t spaceK;
    // With five messages numbered from 1 and a pointer starting at 0, this is also how many
    // messages were taken.
    uint16_t newLastRead;
    // True when a limit of the whole packet stopped the selection; reaching the conference limit
    // leaves it false.
    bool full;
  } cases[] = {
      {"two parts a message, 6 a packet", 2, 0, 100, 6, 1000, 3, true},
      {"two parts a message, 4 a conference", 2, 0, 4, 100, 1000, 2, false},
      {"3 K a message, 7 K of space", 1, 3, 100, 100, 7, 3, true},
      {"nothing stops it", 1, 0, 100, 100, 1000, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new board for each case, since a run moves the conference's pointer.
    DownloadBoard b;
    AddMessages(b.board.AddConference(1, "General"), 5);
    b.Ready();
    b.Join(1);
    b.ctx.control.MaxPerConference = c.maxPerConference;
    b.ctx.control.MaxPerPacket = c.maxPerPacket;
    RecordingWriter writer;
    writer.partsPerMessage = c.parts;
    writer.kPerMessage = c.kPerMessage;
    Tallies tallies;
    const SelectionResult r = SelectIntoPacket(b.ctx, c.spaceK, writer, tallies);
    EXPECT_EQ(r.Full, c.full);
    EXPECT_EQ(b.ctx.conferences.Entries[0].NewLastRead, c.newLastRead);
  }
}

}  // namespace
}  // namespace kavel::test
