// QWKE replies: From:, To: and Subject: lines at the top of a reply's text
// give the long forms of its header fields and are not posted.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/core/door_config.h"
#include "tests/upload/reply_board.h"

namespace kavel::test {
namespace {

// 30 characters, the longest subject these tests expect to see posted. Its first 25 are "Agenda of
// the autumn swap"; they end on a letter, so the cut leaves no trailing blank.
const std::string Subject30 = "Agenda of the autumn swap meet";
const std::string Name26 = "Alexandra Montgomery-Bells";
const std::string Tagline = " \xFE KAVEL 1.9 ";

struct Case {
  const char* name;
  std::vector<std::string> lines;
  std::string to, subject;          // as posted
  std::vector<std::string> text;    // after the ";rep:" line, before the tag line
  // Stands last with a default, so a case that leaves it out runs with the long fields switched
  // on.
  bool qwke = true;
};

class ReplyLongFields : public ::testing::TestWithParam<Case> {};

// The header carries a To and a 25-character subject of its own. A field named in the text must
// replace the header's and the rest must stay: "SubjectAlone" expects all 30 characters, while
// "ToAlone26" keeps the 25 from the header.
TEST_P(ReplyLongFields, ReplaceTheHeaderAndAreNotPosted) {
  const Case& c = GetParam();
  ReplyBoard b;
  b.Write();
  b.ctx.config.Qwke = c.qwke;
  Reply r;
  r.To = "ANN LEE";
  r.Subject = Subject30.substr(0, 25);
  r.Lines = c.lines;
  b.Upload({r});

  // Ends the case when the upload got no further than its header; with nothing posted, High(1) is
  // 0 and Last would ask for message 0.
  ASSERT_TRUE(b.Shown("Checking for duplicate messages")) << b.shown;
  const Posted p = b.Last(1);
  EXPECT_EQ(p.Header.From, "John Doe");
  EXPECT_EQ(p.Header.To, c.to);
  EXPECT_EQ(p.Header.Subject, c.subject);
  std::vector<std::string> text{RepLine(b)};
  text.insert(text.end(), c.text.begin(), c.text.end());
  text.push_back("---");
  text.push_back(Tagline);
  EXPECT_EQ(p.Lines, text);
}

// Must stay below Subject30: variables of one source file are initialized in the order of their
// definitions, and substr needs a string that already exists.
const std::string Cut25 = Subject30.substr(0, 25);

INSTANTIATE_TEST_SUITE_P(
    Lines, ReplyLongFields,
    ::testing::Values(
        Case{"SubjectAlone", {"Subject: " + Subject30, "", "Hello."}, "Ann Lee", Subject30, {"Hello."}},
        Case{"SubjectCutTo30", {"Subject: " + Subject30 + "!!", "", "Hello."}, "Ann Lee", Subject30, {"Hello."}},
        Case{"Subject25", {"Subject: " + Cut25, "", "Hello."}, "Ann Lee", Cut25, {"Hello."}},
        Case{"ToAlone26", {"To: " + Name26, "", "Hello."}, "Alexandra Montgomery-Bells", Cut25, {"Hello."}},
        Case{"ToOfEveryoneIsAll", {"To: \x15" + Name26, "", "Hello."}, "All", Cut25, {"Hello."}},
        Case{"FromAloneAnyCaseNoBlank", {"from:John Doe", "", "Hello."}, "Ann Lee", Cut25, {"Hello."}},
        Case{"AllThreeAnyOrder",
             {"SUBJECT:" + Subject30, "to: " + Name26, "From: JOHN DOE", "", "Hello."},
             "Alexandra Montgomery-Bells", Subject30, {"Hello."}},
        // Without the empty line the text starts at the first other line.
        Case{"TextRightAfter", {"Subject: " + Subject30, "Hello.", "", "Bye."}, "Ann Lee", Subject30,
             {"Hello.", "", "Bye."}},
        // Only one empty line goes with them.
        Case{"SecondEmptyLineIsText", {"Subject: " + Subject30, "", "", "Hello."}, "Ann Lee", Subject30,
             {"", "Hello."}},
        Case{"EmptyFirstLineWithoutFieldsIsText", {"", "Subject: " + Subject30}, "Ann Lee", Cut25,
             {"", "Subject: " + Subject30}},
        Case{"NotAtTheTop", {"Hello.", "Subject: " + Subject30}, "Ann Lee", Cut25,
             {"Hello.", "Subject: " + Subject30}},
        Case{"LabelMustBeWhole", {"Subj: " + Subject30, "Hello."}, "Ann Lee", Cut25,
             {"Subj: " + Subject30, "Hello."}},
        // Lines across a block boundary; the text goes on inside a block.
        Case{"AcrossBlocks",
             {"To: " + Name26, "Subject: " + std::string(100, 'x'), "", "Hello."},
             "Alexandra Montgomery-Bells", std::string(30, 'x'), {"Hello."}},
        Case{"QwkeOff", {"Subject: " + Subject30, "", "Hello."}, "Ann Lee", Cut25,
             {"Subject: " + Subject30, "", "Hello."}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The name must match as a whole: another user, the caller's name with a letter more and only its
// first word are all refused. Capitals are not the reason, as "AllThreeAnyOrder" posts with "From:
// JOHN DOE".
TEST(ReplyLongFieldsFrom, AForgedFromLineDropsTheReply) {
  for (const char* from : {"From: Ann Lee", "From: JOHN DOES", "From: JOHN"}) {
    SCOPED_TRACE(from);
    ReplyBoard b;
    b.Write();
    b.ctx.config.Qwke = true;
    const uint16_t before = b.High(1);
    Reply r;
    r.Lines = {from, "", "Hello."};
    b.Upload({r});
    EXPECT_TRUE(b.Shown("Cannot post message because it is not from the user online")) << b.shown;
    EXPECT_NE(b.Log().find("Identity crisis"), std::string::npos) << b.Log();
    EXPECT_EQ(b.High(1), before);
  }
}

TEST(ReplyLongFieldsFrom, TheWholeNameOfALongNamedCaller) {
  // The header holds 25 characters of the caller's 30.
  const std::string name = "Bartholomew Featherstonehaugh";
  ReplyBoard b;
  b.board.AddUser(name);
  b.Write();
  // Comes after Write(), which sets the fixture's usual caller. The three session names below
  // replace those from the constructor.
  b.Caller(name);
  b.ctx.config.Qwke = true;
  b.ctx.session.CallerName = name;
  b.ctx.session.CallerKey = "BARTHOLOMEW FEATHERSTONEHAUGH";
  b.ctx.session.CallerToName = "BARTHOLOMEW FEATHERSTONEH";
  Reply r;
  r.From = "BARTHOLOMEW FEATHERSTONEH";
  r.Lines = {"From: BARTHOLOMEW FEATHERSTONEHAUGH", "", "Hello."};
  Reply header = r;
  header.Subject = "Header only";
  header.Lines = {"From: BARTHOLOMEW FEATHERSTONEH", "", "Hello."};
  b.Upload({r, header});
  EXPECT_FALSE(b.Shown("not from the user online")) << b.shown;
  // The newest message is the one whose From line gave just 25 characters, yet it is posted under
  // the full name.
  EXPECT_EQ(b.Last(1).Header.From, name);
  EXPECT_EQ(b.Last(1).Header.Subject, "Header only");
}

TEST(ReplyLongFieldsNetmail, TheAddressLineFollowsTheFields) {
  ReplyBoard b;
  b.board.Conferences[0].NetId = "FN";
  auto& net = b.board.AddConference(2, "Netmail");
  net.NetId = "FN";
  net.Netmail = true;
  b.Write();
  b.ctx.config.Qwke = true;
  b.ctx.config.NetworkList = "FN ";
  // NetworkIndex looks the network up in the configuration, so the network list has to be set
  // before this line.
  b.ctx.conferences.NetmailRoute[NetworkIndex(b.ctx.config, "FN")] = 2;
  b.ctx.hostUser.NetmailCredits = 10;
  b.ctx.session.Opt.NodelistCheck = false;
  Reply r;
  r.Conference = "2";
  // The field line and its empty line come off first, which leaves "123/456" at the top to be read
  // as net 123 and node 456. The address is then taken out of the text too.
  r.Lines = {"Subject: " + Subject30, "", "123/456", "Hello."};
  b.Upload({r});
  const Posted p = b.Last(2);
  EXPECT_EQ(p.Header.Subject, Subject30);
  EXPECT_EQ(p.Header.Net, 123);
  EXPECT_EQ(p.Header.Node, 456);
  EXPECT_EQ(p.Lines, (std::vector<std::string>{RepLine(b), "Hello.", "---", Tagline}));
}

}  // namespace
}  // namespace kavel::test
