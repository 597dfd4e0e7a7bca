// QWKE packets: names and subjects longer than the header's 25 characters
// come whole in From:, To: and Subject: lines at the top of the text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/download/messages_dat.h"
#include "door/records/text_helpers.h"
#include "tests/download/packet_board.h"

namespace kavel::test {
namespace {

// Each case puts one message on a test board, builds a packet and compares the whole of
// MESSAGES.DAT with bytes put together here, so a stray line, a wrong cut or a wrong block count
// fails alike. Names and subjects of 25, 26 and 30 characters stand on both sides of the limit. A
// second test splits a long message to see where the extra lines go.
const std::string Name25 = "Alexandra Montgomery-Bell";     // 25
const std::string Name26 = "Alexandra Montgomery-Bells";    // 26
const std::string Name30 = "Bartholomew Featherstonehaughs";  // 30
const std::string Subject25 = "Meeting notes for Tuesday";  // 25
const std::string Subject26 = "Meeting notes for Thursday";  // 26
const std::string Subject30 = "Agenda of the autumn swap meet";  // 30

std::string Upper(const std::string& s) { return UpperText(s); }
// Shorter text comes back whole, and 26 characters lose only the last.
std::string Cut25(const std::string& s) { return s.substr(0, 25); }

struct Case {
  const char* name;
  std::string from, to, subject;
  std::string lines;  // expected text before "Hello"
  // This matters to the cases whose To begins with 0x15, as the caller's own name then takes the
  // place of To.
  std::string callerName = "John Doe";
  bool qwke = true;
};

class PacketLongFields : public ::testing::TestWithParam<Case> {};

TEST_P(PacketLongFields, LinesAtTheTopHeaderCutTo25) {
  const Case& c = GetParam();
  PacketBoard b;
  b.board.AddConference(1, "General").AddMessage(c.from, c.to, c.subject).Lines = {"Hello"};
  b.Write();
  b.ctx.config.Qwke = c.qwke;
  b.ctx.session.CallerName = c.callerName;
  // The session holds the name twice, whole and cut. A 30-character caller shows as BARTHOLOMEW
  // FEATHERSTONEH in the header, while the To: line gives all 30 characters.
  b.ctx.session.CallerToName = Cut25(Upper(c.callerName));
  b.Enter(1);
  b.Build({1});

  const std::string text = Blocks(c.lines + "Hello\xE3");
  ExpectedHeader h;
  h.Number = "1";
  h.From = Cut25(Upper(c.from));
  h.To = c.to[0] == '\x15' ? b.ctx.session.CallerToName : Cut25(Upper(c.to));
  // Cleaning comes before the cut: cutting first would count characters that cleaning drops.
  h.Subject = Cut25(CleanSubject(c.subject));
  // The header's own block is counted too, so 128 bytes of text give 2.
  h.Blocks = static_cast<int>(text.size() / 128) + 1;
  EXPECT_EQ(b.Packet("MESSAGES.DAT"), LeadingBlock() + h.Bytes() + text);
}

const std::string End = "\xE3";

// The second End closing a case's lines is the blank line that parts the fields from the text.
// Case names become part of the test names, so they must differ and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Fields, PacketLongFields,
    ::testing::Values(
        Case{"AllFit", Name25, Name25, Subject25, ""},
        Case{"FromAlone", Name26, "All", "Hi", "From: " + Upper(Name26) + End + End},
        Case{"ToAlone", "Ann Lee", Name26, "Hi", "To: " + Upper(Name26) + End + End},
        Case{"SubjectAlone", "Ann Lee", "All", Subject26, "Subject: " + Subject26 + End + End},
        Case{"AllThreeInOrder", Name30, Name26, Subject30,
             "From: " + Upper(Name30) + End + "To: " + Upper(Name26) + End + "Subject: " + Subject30 + End + End},
        // A 26-character subject that cleaning brings to 25 fits the header.
        Case{"SubjectCleanedTo25", "Ann Lee", "All", "[" + Subject25, ""},
        Case{"SubjectCleaned", "Ann Lee", "All", "~Agenda of the autumn~ meeting",
             "Subject: Agenda of the autumn meeting" + End + End},
        // To beginning with 0x15 is the caller: whole, whatever the host
        // wrote after the mark.
        Case{"EveryoneToALongCaller", "Ann Lee", "\x15" "Anybody", "Hi", "To: " + Upper(Name30) + End + End, Name30},
        Case{"EveryoneToAShortCaller", "Ann Lee", "\x15" + Name30, "Hi", ""},
        Case{"QwkeOff", Name30, Name30, Subject30, "", "John Doe", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacketLongFieldsSplit, LinesBelongToTheFirstPartAndCountAsItsLines) {
  PacketBoard b;
  b.WriteLongMessage(Name30, "All", Subject30, 20, 15);
  b.ctx.config.Qwke = true;
  b.Build({1});

  // Three lines of the long fields, then 12 of the text make 15.
  const std::string t1 = Blocks("From: " + Upper(Name30) + End + "Subject: " + Subject30 + End + End +
                                NumberedLines(1, 12) + ContinuedTail);
  // The remaining 8 of the 20 lines go here, and From: and Subject: are not given again.
  const std::string t2 = Blocks(ContinuedHead + NumberedLines(13, 20));
  ExpectedHeader h;
  h.Number = "1";
  h.From = Cut25(Upper(Name30));
  h.Subject = Cut25(Subject30);
  // Both parts keep number 1 and the same cut fields; only the block count and the logical number
  // differ.
  ExpectedHeader h1 = h, h2 = h;
  h1.Blocks = static_cast<int>(t1.size() / 128) + 1;
  h2.Blocks = static_cast<int>(t2.size() / 128) + 1;
  h2.Logical = 2;
  EXPECT_EQ(b.Packet("MESSAGES.DAT"), LeadingBlock() + h1.Bytes() + t1 + h2.Bytes() + t2);
}

}  // namespace
}  // namespace kavel::test
