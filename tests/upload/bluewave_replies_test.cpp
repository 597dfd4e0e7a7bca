// The Blue Wave reply source on an expanded .NEW packet in the work
// directory: the UPL's records posted through the poster with their
// fields, records refused one by one with their reason, whole packets
// refused with nothing posted, and netmail through the router. The files
// are written with the independent fixture of the format.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "door/core/door_config.h"
#include "door/records/message_header.h"
#include "door/upload/bluewave_replies.h"
#include "tests/upload/bluewave_packet.h"
#include "tests/upload/reply_board.h"

namespace kavel::test {
namespace {

// The same second ReplyRecord stamps on a record, so the dates and times expected below are worked
// out from what the packet carries.
constexpr int32_t WrittenAt = ReplyWrittenAt;

// Builds the expected header text from a Unix time: the date, or with `time` set the time of day.
// It goes through localtime_r, so the expectation follows the time zone of the machine the tests
// run on.
std::string HostDate(int32_t unixTime, bool time) {
  const std::time_t t = unixTime;
  std::tm local{};
  localtime_r(&t, &local);
  return time ? HostTimeText(local) : HostDateText(local);
}

// A reply board with a Blue Wave packet already expanded in its work directory. Tests change
// `board` first, then call Write, put the texts and the UPL in place and call Read last. What the
// read did is then found in `outcome`, `tally`, `shown` and the message bases.
struct BlueWaveBoard : ReplyBoard {
  UploadTally tally;
  UploadOutcome outcome = UploadOutcome::Done;

  std::string InWork(const std::string& name) const { return Native("C:\\KAVEL1.WRK\\" + name); }
  void Put(const std::string& name, const std::string& bytes) { WriteFile(InWork(name), bytes); }
  // The default name is the board's packet name, TESTBBS, with the extension UPL. Another name
  // makes the packet one for another board, which is refused whole.
  void PutUpl(const std::vector<bw::Upl>& records, const bw::UplHeader& header = ReplyHeader(),
              const std::string& name = "TESTBBS.UPL") {
    Put(name, bw::UplFile(header, records));
  }
  // Clears the screen text, tally and outcome first, so that the checks afterwards see this read
  // alone and nothing left from building the board.
  void Read() {
    shown.clear();
    tally = UploadTally{};
    outcome = ReadBlueWaveReplies(ctx, &tally);
  }
};

TEST(BlueWaveReplies, RecordsArePostedWithTheirFields) {
  BlueWaveBoard b;
  // Message 1 of conference 1, for the follow-up to point at through ReplyTo. Because of it the
  // two replies get the numbers 2 and 3.
  b.board.Conferences[0].AddMessage("Ann Lee", "John Doe", "Harbour").Lines = {"Ahoy."};
  b.Write();
  // The tag is in lower case here and in upper case on the letter. Both must reach conference 1,
  // so the case of an area tag does not matter.
  bw::Upl followUp = ReplyRecord("general", "00000.MSG", "Re: Harbour");
  followUp.To = "Ann Lee";
  followUp.ReplyTo = 1;
  // With this attribute the reply is still expected to be public; the letter's 0x0002 makes that
  // one private.
  followUp.MsgAttr = 0x0020;
  b.Put("00000.MSG", "First line\r\nSecond\r\n\x01MSGID: 1:2/3 abc\r\nThird\r\n ");

  // Exactly 71 characters long, so the substr below keeps it whole. The host header holds 30,
  // which leaves "A subject of seventy-one chara".
  const std::string subject = "A subject of seventy-one characters, what Blue Wave carries at its most";
  // The record says 00001.msg and the file is put as 00001.MSG: a text is found whatever the case
  // of its name.
  bw::Upl letter = ReplyRecord("GENERAL", "00001.msg", subject.substr(0, 71));
  // Still the caller: the From name is compared without regard to case.
  letter.From = "JOHN DOE";
  // 32 characters, two more than the host keeps, so the last two letters are lost in the posted
  // header.
  letter.To = "Maximilian Alexander Worthington";
  letter.MsgAttr = 0x0002;
  // An hour after the follow-up, which shows that a message takes the time of its own record and
  // not one time for the whole packet.
  letter.UnixDate = WrittenAt + 3600;
  b.Put("00001.MSG", "No line end at all");
  // The order of the records is the order of posting: the follow-up becomes message 2 and the
  // letter message 3.
  b.PutUpl({followUp, letter});

  b.Read();
  EXPECT_EQ(b.outcome, UploadOutcome::Done);
  EXPECT_EQ(b.tally.Posted, 2) << b.shown;
  // One message was there before and two were posted. The test stops here on any other number,
  // since the messages read below would not be the ones meant.
  ASSERT_EQ(b.High(1), 3) << b.shown;

  const Posted reply = b.Message(1, 2);
  EXPECT_EQ(reply.Header.From, "John Doe");
  EXPECT_EQ(reply.Header.To, "Ann Lee");
  EXPECT_EQ(reply.Header.Subject, "Re: Harbour");
  EXPECT_EQ(reply.Header.ReplyTo, 1);
  EXPECT_EQ(reply.Header.Privacy, PrivacyPublic);
  EXPECT_EQ(reply.Header.Date, HostDate(WrittenAt, false));
  EXPECT_EQ(reply.Header.Time, HostDate(WrittenAt, true));
  // The kludge line goes, and so does the blank MultiMail ends with.
  EXPECT_EQ(reply.Lines, (std::vector<std::string>{RepLine(b), "First line", "Second", "Third", "---",
                                                   " \xFE KAVEL 1.9 "}));

  const Posted private_ = b.Message(1, 3);
  EXPECT_EQ(private_.Header.Privacy, PrivacyPrivate);
  EXPECT_EQ(private_.Header.To, "Maximilian Alexander Worthingt") << "cut where the host keeps 30";
  EXPECT_EQ(private_.Header.Subject, subject.substr(0, 30));
  EXPECT_EQ(private_.Header.Time, HostDate(WrittenAt + 3600, true));
  // Text without a closing line end is still posted as a full line, ahead of the tear line.
  EXPECT_EQ(private_.Lines, (std::vector<std::string>{RepLine(b), "No line end at all", "---",
                                                      " \xFE KAVEL 1.9 "}));
  // The UPL and the texts posted are gone from the work directory.
  EXPECT_FALSE(Exists(b.InWork("TESTBBS.UPL")));
  EXPECT_FALSE(Exists(b.InWork("00000.MSG")));
}

// Each case: one record that cannot be posted, then one that can. The bad
// one is named on the screen with its reason and in the log; the other is
// posted.
TEST(BlueWaveReplies, ARecordThatCannotBePostedIsNamedWithItsReason) {
  // `spoil` gets the board as well as the record, because some cases leave the record as it is and
  // change the text file it names.
  struct Case {
    const char* name;
    std::function<void(BlueWaveBoard&, bw::Upl&)> spoil;
    std::string shown;
    std::string logged;  // empty: nothing logged as refused
    // Expected tally of refusals. It is 0 for a reply from someone else and for one marked
    // inactive: those are passed over with a message but not counted as refused.
    uint16_t refused;
  } cases[] = {
      {"unknown area", [](BlueWaveBoard&, bw::Upl& r) { r.EchoTag = "NOSUCH"; },
       "SORRY: Reply 1 (00000.MSG): area [NOSUCH] does not exist -- not posted",
       "Reply 1 (00000.MSG) of [TESTBBS.UPL] refused: area [NOSUCH] does not exist", 1},
      {"no text file named", [](BlueWaveBoard&, bw::Upl& r) { r.FileName = ""; },
       "SORRY: Reply 1: its text file [] is not a file name of the packet -- not posted",
       "Reply 1 of [TESTBBS.UPL] refused: its text file []", 1},
      {"a path up", [](BlueWaveBoard&, bw::Upl& r) { r.FileName = "..\\00000.MSG"; },
       "its text file [..\\00000.MSG] is not a file name of the packet -- not posted", "refused: its text file", 1},
      {"a directory", [](BlueWaveBoard&, bw::Upl& r) { r.FileName = "SUB/0.MSG"; },
       "its text file [SUB/0.MSG] is not a file name of the packet", "refused", 1},
      {"a drive", [](BlueWaveBoard&, bw::Upl& r) { r.FileName = "C:X.MSG"; }, "is not a file name of the packet",
       "refused", 1},
      {"missing", [](BlueWaveBoard&, bw::Upl& r) { r.FileName = "00009.MSG"; },
       "SORRY: Reply 1 (00009.MSG): its text file [00009.MSG] is not in the packet -- not posted",
       "[00009.MSG] is not in the packet", 1},
      {"a link planted by the archive",
       [](BlueWaveBoard& b, bw::Upl&) {
         // The link's target lies outside the work directory and is readable, so posting it would
         // carry its text into a public message. The name in the record is an ordinary one; the
         // kind of file is what has to give it away.
         WriteFile(b.tmp.path() + "/secret", "not for the caller\r\n");
         // The plain file must go first, as create_symlink fails when the name is already taken.
         std::filesystem::remove(b.InWork("00000.MSG"));
         std::filesystem::create_symlink(b.tmp.path() + "/secret", b.InWork("00000.MSG"));
       },
       "its text file [00000.MSG] is not a plain file -- not posted", "is not a plain file", 1},
      {"too large",
       [](BlueWaveBoard& b, bw::Upl&) { b.Put("00000.MSG", std::string(LongestReplyText + 1, 'x')); },
       "SORRY: Reply 1 (00000.MSG): its text is larger than 8388480 bytes -- not posted",
       "refused: its text is larger than 8388480 bytes", 1},
      {"from someone else", [](BlueWaveBoard&, bw::Upl& r) { r.From = "Ann Lee"; },
       "Cannot post message because it is not from the user online", "", 0},
      {"a long name that begins like the caller's", [](BlueWaveBoard&, bw::Upl& r) { r.From = "John Doe the Second"; },
       "Cannot post message because it is not from the user online", "", 0},
      {"inactive", [](BlueWaveBoard&, bw::Upl& r) { r.MsgAttr = 0x0001; },
       "WARNING: Reply 1 is marked inactive by the reader -- not posted", "", 0},
  };
  // A new board for each case, so that one message in conference 1 afterwards can come from this
  // packet alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlueWaveBoard b;
    b.Write();
    b.Put("00000.MSG", "The first.\r\n");
    b.Put("00001.MSG", "The second.\r\n");
    // Starts as a record that could be posted. `spoil` then breaks one thing, so the reason shown
    // belongs to that change.
    bw::Upl bad = ReplyRecord("GENERAL", "00000.MSG", "First");
    c.spoil(b, bad);
    // The bad record comes first: if its refusal ended the packet, the second reply would never be
    // posted.
    b.PutUpl({bad, ReplyRecord("GENERAL", "00001.MSG", "Second")});
    // Remembers how long the log is, so that the search below covers just the lines this read
    // added.
    const std::string logBefore = b.Log();

    b.Read();
    EXPECT_EQ(b.outcome, UploadOutcome::Done);
    EXPECT_TRUE(b.Shown(c.shown)) << b.shown;
    const std::string log = b.Log().substr(logBefore.size());
    if (!c.logged.empty()) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_EQ(b.tally.Refused, c.refused);
    // One message and the subject "Second" together show that the spoiled reply was left out and
    // the good one was not.
    ASSERT_EQ(b.High(1), 1) << b.shown;
    EXPECT_EQ(b.Last(1).Header.Subject, "Second");
  }
}

// A UPL whose header declares 400-byte records, with one record written
// in `written` bytes.
std::string LongRecordsDeclared(size_t written) {
  bw::UplHeader h = ReplyHeader();
  // The header announces 400 bytes a record, more than the fixture's own record fills.
  h.UplRecLen = 400;
  std::string record = bw::UplBytes(ReplyRecord("GENERAL", "00000.MSG"));
  // Pads the record to `written` bytes. 400 matches the header and can be read; 320 ends 80 bytes
  // early and counts as torn.
  record.resize(written, '\x7F');
  return bw::UplHeaderBytes(h) + record;
}

// Faults of the packet itself, as against those of one record: the outcome is Failed and not a
// single reply is posted, even where some of the records are whole.
TEST(BlueWaveReplies, APacketForAnotherCallerOrBoardOrTornIsRefusedWhole) {
  // A good packet in itself. The cases spoil it by giving it another board's name, by adding 100
  // bytes of a second record, or by cutting it to 200 bytes. With the 100 bytes added the first
  // record is still complete, yet it must not be posted.
  const std::string upl = bw::UplFile(ReplyHeader(), {ReplyRecord("GENERAL", "00000.MSG")});
  struct Case {
    const char* name;
    std::string uplName;
    std::string bytes;  // empty: no UPL at all
    std::string shown;
    std::string logged;
  } cases[] = {
      {"another caller's", "TESTBBS.UPL", bw::UplFile(ReplyHeader("Ann Lee"), {ReplyRecord("GENERAL", "00000.MSG")}),
       "SORRY: The reply packet was made for Ann Lee, not for you -- nothing posted",
       "Blue Wave reply packet refused: [TESTBBS.UPL] was made for [Ann Lee], the caller is [John Doe]"},
      {"an alias of another caller's", "TESTBBS.UPL", bw::UplFile(ReplyHeader("", "Ann"), {ReplyRecord("GENERAL", "00000.MSG")}),
       "SORRY: The reply packet was made for Ann, not for you -- nothing posted", "was made for [Ann]"},
      {"another board's", "OTHERBBS.UPL", upl,
       "SORRY: OTHERBBS.UPL is a reply packet for another board -- nothing posted",
       "Blue Wave reply packet refused: [OTHERBBS.UPL] is not for this board [TESTBBS]"},
      {"torn in a record", "TESTBBS.UPL", upl + std::string(100, '\0'),
       "SORRY: TESTBBS.UPL is damaged (it ends inside a reply's record) -- nothing posted",
       "[TESTBBS.UPL] ends inside a record"},
      {"records shorter than the header declares", "TESTBBS.UPL", LongRecordsDeclared(320),
       "SORRY: TESTBBS.UPL is damaged (it ends inside a reply's record) -- nothing posted",
       "[TESTBBS.UPL] ends inside a record"},
      {"torn in its header", "TESTBBS.UPL", upl.substr(0, 200),
       "SORRY: TESTBBS.UPL is damaged (it ends inside its header) -- nothing posted",
       "[TESTBBS.UPL] ends inside its header"},
      {"no UPL", "", "", "Your uploaded packet contains no TESTBBS.UPL", "No [TESTBBS.UPL] in NEW packet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlueWaveBoard b;
    b.Write();
    b.Put("00000.MSG", "Never posted.\r\n");
    // An empty name leaves the work directory with a text but no UPL.
    if (!c.uplName.empty()) b.Put(c.uplName, c.bytes);
    b.Read();
    EXPECT_EQ(b.outcome, UploadOutcome::Failed);
    EXPECT_TRUE(b.Shown(c.shown)) << b.shown;
    EXPECT_NE(b.Log().find(c.logged), std::string::npos) << b.Log();
    // The text file was there to be posted, so a zero here comes from the refusal and not from a
    // missing text.
    EXPECT_EQ(b.High(1), 0) << "nothing posted";
    EXPECT_EQ(b.tally.Posted, 0);
  }
}

// The near neighbours of the refusals above: differences in a packet that must not keep it from
// being posted.
TEST(BlueWaveReplies, PacketsThatAreRead) {
  const std::string one = bw::UplFile(ReplyHeader(), {ReplyRecord("GENERAL", "00000.MSG")});
  // Either name in the header can identify the caller: the login name in any case, or the alias
  // when the login name is empty.
  struct Case {
    const char* name;
    std::string bytes;
    std::string uplName;
  } cases[] = {
      {"login name in upper case", bw::UplFile(ReplyHeader("JOHN DOE"), {ReplyRecord("GENERAL", "00000.MSG")}),
       "TESTBBS.UPL"},
      {"alias alone", bw::UplFile(ReplyHeader("", "John Doe"), {ReplyRecord("GENERAL", "00000.MSG")}), "TESTBBS.UPL"},
      {"UPL name in lower case", one, "testbbs.upl"},
      {"a later revision's longer records", LongRecordsDeclared(400), "TESTBBS.UPL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlueWaveBoard b;
    b.Write();
    b.Put("00000.MSG", "Posted.\r\n");
    b.Put(c.uplName, c.bytes);
    b.Read();
    EXPECT_EQ(b.outcome, UploadOutcome::Done) << b.shown;
    EXPECT_EQ(b.High(1), 1) << b.shown;
  }
}

// Conference 1 is an echo of network FN, 2 its netmail conference; the
// board's own net is 100, the nodelist knows 123/456 and 100/7.
TEST(BlueWaveReplies, NetmailGoesToTheRecordsAddressThroughTheRouter) {
  // `lands` is the conference the message must end up in, with `hostNet` and `hostNode` in its
  // header. `shown` is looked for on the screen or, failing that, as the second line of the
  // message.
  struct Case {
    const char* name;
    std::string tag;
    uint16_t attr;
    uint16_t zone, net, node;
    uint16_t lands;
    int16_t hostNet, hostNode;
    std::string to, shown;
  } cases[] = {
      {"netmail area", "NETMAIL", 0x0032, 2, 123, 456, 2, 123, 456, "Ann Lee", "Net/Node: 123/456 Cost: 1 credit"},
      {"own net", "NETMAIL", 0x0012, 2, 100, 7, 2, 100, 7, "Bob Near", "Net/Node: 100/007 Cost: No charge"},
      {"netmail from an echo", "GENERAL", 0x0010, 1, 123, 456, 2, 123, 456, "Ann Lee", "Msg Conf: (2)"},
      // As for a REP reply: the nodelist by name, else the sysop.
      {"netmail area, no address, a name in the nodelist", "NETMAIL", 0x0002, 0, 0, 0, 2, 123, 456, "Ann Lee",
       "Netmail Net/Node not specified -- using automatic Nodelist lookup"},
      {"netmail area, no address", "NETMAIL", 0x0002, 0, 0, 0, 9, 0, 0, "Nobody",
       "[KAVEL: Netmail Net/Node not specified]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlueWaveBoard b;
    // Sharing the network id ties this echo to the netmail conference added next, so netmail
    // written under the GENERAL tag can be moved from 1 to 2.
    b.board.Conferences[0].NetId = "FN";
    auto& net = b.board.AddConference(2, "Netmail");
    net.NetId = "FN";
    net.Netmail = true;
    b.board.OwnNet = 100;
    // Found by address for 123/456, and by the name Ann Lee when the record gives no address.
    // "Nobody" matches neither entry, so that reply goes to conference 9 with net and node 0.
    b.board.Nodelist.push_back({123, 456, "Far BBS", "Far City", "Ann Lee", ""});
    b.board.Nodelist.push_back({100, 7, "Near BBS", "Near City", "Bob Near", ""});
    b.ctx.config.NetworkList = "FN ";
    // The route for network FN: its netmail is posted in conference 2.
    b.ctx.conferences.NetmailRoute[NetworkIndex(b.ctx.config, "FN")] = 2;
    b.ctx.board.OwnNet = 100;
    b.Write();
    // Enough for the 1 credit that mail to 123/456 costs; mail within net 100 is free.
    b.ctx.hostUser.NetmailCredits = 10;

    bw::Upl r = ReplyRecord(c.tag, "00000.MSG", "Netmail");
    r.To = c.to;
    r.MsgAttr = c.attr;
    r.DestZone = c.zone;
    r.DestNet = c.net;
    r.DestNode = c.node;
    b.Put("00000.MSG", "Across the net.\r\n");
    b.PutUpl({r});
    b.Read();
    ASSERT_EQ(b.High(c.lands), 1) << b.shown;
    const Posted p = b.Last(c.lands);
    EXPECT_EQ(p.Header.Net, c.hostNet);
    EXPECT_EQ(p.Header.Node, c.hostNode);
    // Holds for the echo case too, whose attribute 0x0010 lacks the 0x0002 that made the letter
    // private in the first test.
    EXPECT_EQ(p.Header.Privacy, PrivacyPrivate);
    EXPECT_TRUE(b.Shown(c.shown) || (p.Lines.size() > 1 && p.Lines[1] == c.shown)) << b.shown;
    // The address travels in the header: the text starts with the caller's own line.
    const size_t first = p.Lines.size() > 1 && p.Lines[1].starts_with("[KAVEL: ") ? 3 : 1;
    // The caller's text starts at index 1, or at index 3 when a "[KAVEL: " note stands at index 1.
    // The size is checked first so that the next line cannot read past the end.
    ASSERT_GT(p.Lines.size(), first);
    EXPECT_EQ(p.Lines[first], "Across the net.");
  }
}

// Lines that were ended go to Lines, and what follows the last line end goes to Tail: "a\rb\nc"
// gives a and b, with c as the tail. A tail that is a single blank or a dropped kludge comes out
// empty. Of 300 characters the first 255 are kept and the other 45 are lost, not wrapped.
TEST(SplitReplyText, LineEndsTrailingBlankAndKludges) {
  struct Case {
    const char* name;
    // The literal "\x01" "CHRS" is in two pieces because C is a hex digit and would otherwise be
    // read as part of the escape.
    std::string bytes;
    bool keepKludges;
    std::vector<std::string> lines;
    std::string tail;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", false, {"a", "b"}, ""},
      {"CR alone and LF alone", "a\rb\nc", false, {"a", "b"}, "c"},
      {"MultiMail's closing blank", "a\r\n ", false, {"a"}, ""},
      {"blank lines kept", "a\r\n\r\n\r\nb", false, {"a", "", ""}, "b"},
      {"kludges dropped", "\x01PID: X\r\na\r\n\x01" "CHRS: IBMPC", false, {"a"}, ""},
      {"kludges kept for the Internet", "\x01Subject: long\r\na", true, {"\x01Subject: long"}, "a"},
      {"a long line cut", std::string(300, 'y') + "\r", false, {std::string(255, 'y')}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplyLines text = SplitReplyText(c.bytes, c.keepKludges);
    EXPECT_EQ(text.Lines, c.lines);
    EXPECT_EQ(text.Tail, c.tail);
  }
}

}  // namespace
}  // namespace kavel::test
