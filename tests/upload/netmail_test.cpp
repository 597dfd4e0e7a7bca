// Netmail: address lines, ";NM:", redirection by "." commands through the
// origin line or the nodelist, the netmail conference, credits and the
// nodelist check.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/core/door_config.h"
#include "door/data/conference_table.h"
#include "tests/upload/reply_board.h"

namespace kavel::test {
namespace {

// Conference 1 is an echo of network FN, 2 its netmail conference; the
// board's own net is 100 and the nodelist knows 123/456 (Ann Lee) and
// 100/7 (Bob Near).
struct NetBoard : ReplyBoard {
  // The same facts are set twice, in the fixture board that gets written out and in the context
  // the upload runs with, so a change to the network, the route or the own net has to be made on
  // both sides.
  explicit NetBoard(bool nodelist = true) {
    board.Conferences[0].NetId = "FN";
    auto& net = board.AddConference(2, "Netmail");
    net.NetId = "FN";
    net.Netmail = true;
    board.OwnNet = 100;
    if (nodelist) {
      board.Nodelist.push_back({123, 456, "Far BBS", "Far City", "Ann Lee", ""});
      board.Nodelist.push_back({100, 7, "Near BBS", "Near City", "Bob Near", "CM"});
    }
    // The network list has to be set before the next line, since NetworkIndex looks FN up in this
    // config to find the route slot to fill.
    ctx.config.NetworkList = "FN ";
    ctx.conferences.NetmailRoute[NetworkIndex(ctx.config, "FN")] = 2;
    ctx.board.OwnNet = 100;
    ctx.hostUser.NetmailCredits = 10;
  }
  // The balance is put back to 10 after the base write, so a test that needs other credits must
  // set them after calling Write(), not before.
  void Write() {
    ReplyBoard::Write();
    ctx.hostUser.NetmailCredits = 10;
  }
};

// The default addressee is the name the nodelist lists at 123/456. A reply without an address line
// can therefore still be resolved by name, and a test that wants no such match has to change To.
Reply Netmail(std::vector<std::string> lines, std::string conference = "2") {
  Reply r;
  r.Conference = conference;
  r.To = "ANN LEE";
  r.Subject = "Netmail";
  r.Lines = std::move(lines);
  return r;
}

// Conference 9 is where replies that cannot be routed end up, with a bracketed notice and a blank
// line put before the text. A plain or arrow address line is taken out once it has been used but
// stays in a diverted message, while a ";NM:" line stays either way. The bad ";NM:" address is
// quoted cut to seven characters, 1234567 out of 123456789. An address that parses but is not in
// the nodelist, 123/457, is still stored in the diverted header.
TEST(RouteNetmail, AddressLinesInTheNetmailConference) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    uint16_t lands;
    int16_t net, node;
    std::vector<std::string> text;  // after the ";rep:" line
  } cases[] = {
      {"address line", {"123/456", "Hi"}, 2, 123, 456, {"Hi", "---", " \xFE KAVEL 1.9 "}},
      {"arrow address line", {"->123/456", "Hi"}, 2, 123, 456, {"Hi", "---", " \xFE KAVEL 1.9 "}},
      {";NM: line stays", {";NM:123/456", "Hi"}, 2, 123, 456,
       {";NM:123/456", "Hi", "---", " \xFE KAVEL 1.9 "}},
      {"letters in the address", {"12x/456", "Hi"}, 9, 0, 0,
       {"[KAVEL: Netmail Net/Node not specified correctly (12x/456)]", "", "12x/456", "Hi", "---",
        " \xFE KAVEL 1.9 "}},
      {";NM: without a slash", {";NM:123456789", "Hi"}, 9, 0, 0,
       {"[KAVEL: Netmail Net/Node not specified correctly (1234567)]", "", ";NM:123456789", "Hi",
        "---", " \xFE KAVEL 1.9 "}},
      {"not in the nodelist", {"123/457", "Hi"}, 9, 123, 457,
       {"[KAVEL: Cannot locate Net/Node 123/457 in the Nodelist]", "", "123/457", "Hi", "---",
        " \xFE KAVEL 1.9 "}},
  };
  for (const Case& c : cases) {
    // A new board for each case keeps the expected high message number at 1, whichever conference
    // the reply lands in.
    NetBoard b;
    b.Write();
    Reply r = Netmail(c.lines);
    r.To = "NOBODY";  // no nodelist look-up by name
    b.Upload({r});
    ASSERT_EQ(b.High(c.lands), 1) << c.name << ": " << b.shown;
    Posted p = b.Last(c.lands);
    EXPECT_EQ(p.Header.Net, c.net) << c.name;
    EXPECT_EQ(p.Header.Node, c.node) << c.name;
    EXPECT_EQ(std::vector<std::string>(p.Lines.begin() + 1, p.Lines.end()), c.text) << c.name;
  }
}

TEST(RouteNetmail, AddressOnAnotherSystemKeepsTheNameSysop) {
  NetBoard b;
  b.Write();
  Reply r = Netmail({"->123/456", "Hi"});
  r.To = "SYSOP";
  b.Upload({r});
  EXPECT_EQ(b.Last(2).Header.To, "Sysop");
}

// Both replies go to the same board. The first finds 123/456 through the name ANN LEE; the second
// has neither an address nor a listed name, so it is diverted, with the notice right after the
// ";rep:" line.
TEST(RouteNetmail, NetmailConferenceWithoutAddressUsesTheNodelistElseDiverts) {
  NetBoard b;
  b.Write();
  b.Upload({Netmail({"Hi Ann"})});
  ASSERT_EQ(b.High(2), 1) << b.shown;
  EXPECT_EQ(b.Last(2).Header.Net, 123);
  EXPECT_EQ(b.Last(2).Header.Node, 456);
  EXPECT_TRUE(b.Shown("Netmail Net/Node not specified -- using automatic Nodelist lookup"));

  Reply unknown = Netmail({"Hi"});
  unknown.To = "NOBODY";
  b.Upload({unknown});
  ASSERT_EQ(b.High(9), 1);
  EXPECT_EQ(b.Last(9).Lines[1], "[KAVEL: Netmail Net/Node not specified]");
}

TEST(RouteNetmail, RedirectCommandMovesAReplyThroughTheOriginLine) {
  NetBoard b;
  auto& m = b.board.Conferences[0].AddMessage("Ann Lee", "John Doe", "Files");
  m.Lines = {"Here is the list.", ".ORIGIN: 123/456 Far BBS"};
  b.Write();
  Reply r = Netmail({"Please send", ".FR FILES.ZIP"}, "1");
  r.To = "ANN LEE";
  r.Reference = "1";
  // This right is what lets the .FR line through unchanged; without the matching right a command
  // loses its dot, as the file attach test below shows.
  b.ctx.board.NetmailRights = NetmailFileRequest;
  b.Upload({r});
  EXPECT_TRUE(b.Shown("Found .FR command -- attempting to redirect to Netmail conference"));
  // The nodelist would give 123/456 for Ann Lee as well, so the address checks below cannot tell
  // the two sources apart. This message is what proves the origin line was used.
  EXPECT_TRUE(b.Shown("using original message origin")) << b.shown;
  ASSERT_EQ(b.High(2), 1);
  Posted p = b.Last(2);
  EXPECT_EQ(p.Header.Net, 123);
  EXPECT_EQ(p.Header.Node, 456);
  EXPECT_EQ(p.Header.ReplyTo, 0) << "the reference belongs to the other conference";
  EXPECT_EQ(p.Lines[2], ".FR FILES.ZIP") << "allowed for this caller";
  // The one message here is the original added before the upload, so the reply was moved and not
  // also posted in the echo.
  EXPECT_EQ(b.High(1), 1);
}

// The command is recognised in lower case and reported in upper case. Disarming replaces just the
// dot with an asterisk, so the rest of the line keeps its spelling.
TEST(RouteNetmail, RedirectWithoutOriginUsesTheNodelist) {
  NetBoard b;
  b.board.Conferences[0].AddMessage("Ann Lee", "John Doe", "Files").Lines = {"No origin"};
  b.Write();
  Reply r = Netmail({".fa NOTES.TXT", "text"}, "1");
  r.Reference = "1";
  b.Upload({r});
  EXPECT_TRUE(b.Shown("Found .FA command")) << b.shown;
  EXPECT_TRUE(b.Shown("using automatic Nodelist lookup"));
  ASSERT_EQ(b.High(2), 1);
  EXPECT_EQ(b.Last(2).Header.Net, 123);
  EXPECT_EQ(b.Last(2).Lines[1], "*fa NOTES.TXT") << "file attach not allowed: disarmed";
}

// A stored .ORIGIN: line can supply the address of a later redirect, as shown above, so one typed
// by the caller is posted with an asterisk for its dot. An unknown dot word is left as it is and
// does not redirect the reply.
TEST(RouteNetmail, OriginLinesAndCommandsInOrdinaryReplies) {
  NetBoard b;
  b.Write();
  Reply r;
  r.Lines = {".ORIGIN: 999/999 Fake", ".XX not a command", "plain"};
  b.Upload({r});
  ASSERT_EQ(b.High(1), 1) << "no netmail: stays in the echo";
  EXPECT_EQ(b.High(2), 0);
  Posted p = b.Last(1);
  EXPECT_EQ(p.Lines[1], "*ORIGIN: 999/999 Fake");
  EXPECT_EQ(p.Lines[2], ".XX not a command");
  EXPECT_EQ(p.Header.Net, 0);
}

// Of the three replies to 123/456, two are paid for: credits go 2, 1, 0 and the used count 5, 6,
// 7. The third is diverted to conference 9. The reply to 100/007 comes after it with no credits
// left and is still posted, which makes it message 3 of the netmail conference.
TEST(RouteNetmail, CreditsRunOutAfterTwoChargedNetmails) {
  NetBoard b;
  b.Write();
  b.ctx.hostUser.NetmailCredits = 2;
  b.ctx.hostUser.NetmailUsed = 5;
  std::vector<Reply> replies;
  for (int i = 0; i < 3; ++i) {
    Reply r = Netmail({"123/456", "Hi " + std::to_string(i)});
    r.Subject = "Charged " + std::to_string(i);
    replies.push_back(r);
  }
  Reply local = Netmail({"100/007", "local"});
  local.Subject = "Own net";
  replies.push_back(local);
  b.Upload(replies);

  EXPECT_EQ(b.High(2), 3) << b.shown;
  EXPECT_EQ(b.Message(2, 3).Header.Subject, "Own net") << "within the own net: no charge";
  ASSERT_EQ(b.High(9), 1);
  EXPECT_EQ(b.Last(9).Lines[1], "[KAVEL: Insufficient Netmail Credits]");
  EXPECT_EQ(b.ctx.hostUser.NetmailCredits, 0);
  EXPECT_EQ(b.ctx.hostUser.NetmailUsed, 7);
  EXPECT_TRUE(b.Shown("Withdrawing ")) << b.shown;
  EXPECT_TRUE(b.Shown(" netmail credits from main account"));
  EXPECT_TRUE(b.Shown("No charge"));
}

// The address is the one that went free of charge in the test above; with the option on and no
// credits it is refused.
TEST(RouteNetmail, ChargeAllNetmailChargesTheOwnNetToo) {
  NetBoard b;
  b.Write();
  b.ctx.board.ChargeAllNetmail = true;
  b.ctx.hostUser.NetmailCredits = 0;
  b.Upload({Netmail({"100/007", "local"})});
  EXPECT_EQ(b.High(2), 0);
  EXPECT_EQ(b.Last(9).Lines[1], "[KAVEL: Insufficient Netmail Credits]");
}

TEST(RouteNetmail, NodelistCheckWithoutANodelist) {
  NetBoard b(false);
  b.Write();
  b.Upload({Netmail({"123/456", "Hi"})});
  ASSERT_EQ(b.High(9), 1);
  EXPECT_EQ(b.Last(9).Lines[1], "[KAVEL: Nodelist not found]");

  // With the check off, the typed address is enough, and the same board without a nodelist now
  // accepts the reply.
  b.ctx.session.Opt.NodelistCheck = false;
  Reply r = Netmail({"123/456", "Hi again"});
  r.Subject = "Unchecked";
  b.Upload({r});
  EXPECT_EQ(b.High(2), 1) << "posted without the check";
}

TEST(RouteNetmail, NodelistLookupByNameIgnoresRemarksAndCase) {
  NetBoard b;
  b.Write();
  Reply r = Netmail({"Hi Bob"});
  r.To = "bob near";
  b.Upload({r});
  ASSERT_EQ(b.High(2), 1) << b.shown;
  EXPECT_EQ(b.Last(2).Header.Net, 100);
  EXPECT_EQ(b.Last(2).Header.Node, 7);
}

TEST(RouteNetmail, NetworkWithoutNetmailConference) {
  NetBoard b;
  b.Write();
  // This clears the route the constructor made for FN. The reply is written in the echo, where its
  // address line alone makes it netmail, so it needs a route and is diverted for want of one.
  b.ctx.conferences.NetmailRoute.fill(NoConference);
  b.Upload({Netmail({"123/456", "Hi"}, "1")});
  ASSERT_EQ(b.High(9), 1);
  EXPECT_EQ(b.Last(9).Lines[1], "[KAVEL: Network does not have a Netmail conference]");
}

}  // namespace
}  // namespace kavel::test
