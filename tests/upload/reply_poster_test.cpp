// Posting replies: header fields, text, the conference rules and the
// diversion to the sysop, joins, identity, references, duplicates and the
// end-of-upload counters.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/data/conference_table.h"
#include "door/data/message_base.h"
#include "door/upload/reply_source.h"
#include "tests/upload/reply_board.h"

namespace kavel::test {
namespace {

// The base already holds message 1, so the reply becomes number 2 and the link can be checked from
// both ends: ReplyTo in the new header and Replies[0] in the old one.
TEST(PostReply, ReplyLandsWithItsHeaderTextAndReplyLink) {
  ReplyBoard b;
  auto& general = b.board.Conferences[0];
  general.AddMessage("Ann Lee", "John Doe", "Question").Lines = {"Any news?"};
  b.Write();
  Reply r;
  r.To = "ANN LEE";
  r.Subject = "Re: Question";
  r.Reference = "1";
  // The tab stands at column 0, so it must come out as eight blanks.
  r.Lines = {"Yes:", "\tindented", "bye"};
  b.Upload({r});

  ASSERT_EQ(b.High(1), 2);
  Posted p = b.Message(1, 2);
  EXPECT_EQ(p.Header.Number, 2);
  EXPECT_EQ(p.Header.From, "John Doe");
  EXPECT_EQ(p.Header.To, "Ann Lee");
  EXPECT_EQ(p.Header.Subject, "Re: Question");
  // Month and hour are padded with a blank to two columns, not with a zero.
  EXPECT_EQ(p.Header.Date, " 3-07-96");
  EXPECT_EQ(p.Header.Time, " 9:05");
  // Weekdays count from Sunday as 1, which makes Thursday 5.
  EXPECT_EQ(p.Header.DayOfWeek, 5);  // Thursday
  EXPECT_EQ(p.Header.Privacy, PrivacyPublic);
  EXPECT_EQ(p.Header.ReplyTo, 1);
  // RepLine comes first in the stored text. The reply brings no tear line of its own, so "---" is
  // added ahead of the tag line.
  EXPECT_EQ(p.Lines, (std::vector<std::string>{RepLine(b), "Yes:", "        indented", "bye",
                                                "---", " \xFE KAVEL 1.9 "}));
  EXPECT_EQ(b.Message(1, 1).Header.Replies[0], 2);
  EXPECT_TRUE(b.Shown("Linking reply chain... Reference: ")) << b.shown;
  EXPECT_EQ(b.ctx.control.MsgsUploaded, 1);
  EXPECT_FALSE(dos::FileExists(ReplyPath));
  // Addressee and subject are padded to 16 columns in the log, so the blanks in the searched
  // string matter.
  EXPECT_NE(b.Log().find("[LO/General] To [Ann Lee         ] Subj [Re: Question    ]"),
            std::string::npos)
      << b.Log();
}

// The "---" in the text counts as the tear line: the tag line still goes to the very end, after
// "after", but no second "---" is added. The empty line following the tear is not stored.
TEST(PostReply, OwnTearLineKeepsTheTagLineWithoutAnotherTear) {
  ReplyBoard b;
  b.Write();
  Reply r;
  r.Lines = {"text", "---", "", "after"};
  b.Upload({r});
  EXPECT_EQ(b.Last(1).Lines, (std::vector<std::string>{RepLine(b), "text", "---", "after",
                                                       " \xFE KAVEL 1.9 "}));
  // Without the tag line there is no added tear either, so the text ends with the reply's own last
  // line.
  b.ctx.session.Opt.DoorTagline = false;
  Reply plain;
  // The duplicate scan goes by header fields and not by text, so this reply needs a subject of its
  // own to be posted after the first.
  plain.Subject = "Plain";
  b.Upload({plain});
  EXPECT_EQ(b.Last(1).Lines, (std::vector<std::string>{RepLine(b), "Hello there."}));
}

TEST(PostReply, SevenBitConferenceGetsAPlainTagLine) {
  ReplyBoard b;
  b.board.Conferences[0].SevenBit = true;
  b.Write();
  Reply r;
  // Three replacements show in the result: ESC becomes a grave accent, the high character becomes
  // "~", and the block character of the usual tag line becomes "*".
  r.Lines = {"\x1B[1mcaf\x82"};
  b.Upload({r});
  EXPECT_EQ(b.Last(1).Lines,
            (std::vector<std::string>{RepLine(b), "`[1mcaf~", "---", " * KAVEL 1.9 "}));
}

// Where a reply lands by the conference's kind, its privacy and the
// privacy-notice setting.
TEST(PostReply, ConferenceRulesChangePrivacyOrDivert) {
  struct Case {
    const char* name;
    uint8_t flags;
    char status;
    bool notices;
    bool sysop;
    uint16_t lands;
    uint8_t privacy;
    std::string note;  // the [KAVEL: ] line, empty when not diverted
  } cases[] = {
      {"private in public-only, notices", FlagPublicOnly, '*', true, false, 1, 0, ""},
      {"private in public-only, no notices", FlagPublicOnly, '*', false, false, 9, 1,
       "Cannot post private messages in a public messages only conference"},
      {"public in private-only, notices", FlagPrivateOnly, ' ', true, false, 1, 1, ""},
      {"public in private-only, no notices", FlagPrivateOnly, ' ', false, false, 9, 1,
       "Cannot post public messages in a private messages only conference"},
      {"read-only", FlagReadOnly, ' ', true, false, 9, 1,
       "Cannot post messages in a read only conference"},
      {"read-only, sysop", FlagReadOnly, ' ', true, true, 1, 0, ""},
      {"private in a read-only public-only conference: the first rule's note",
       FlagReadOnly | FlagPublicOnly, '+', false, false, 9, 1,
       "Cannot post private messages in a public messages only conference"},
      {"private in an ordinary conference", 0, '+', true, false, 1, 1, ""},
  };
  // With notices on, a reply of the wrong kind stays in conference 1 and takes the privacy that
  // conference allows: private into public-only ends as 0, public into private-only as 1. With
  // notices off it goes to the sysop's conference 9 as private. A read-only conference diverts
  // even with notices on, unless the caller is a sysop.
  for (const Case& c : cases) {
    ReplyBoard b;
    b.Write();
    // The rules are set after Write, directly on the conference entry, so one plain board serves
    // all the cases.
    b.Conf(1).Flags = c.flags;
    b.ctx.session.Opt.PrivacyNotices = c.notices;
    b.ctx.board.IsSysop = c.sysop;
    Reply r;
    r.Status = c.status;
    b.Upload({r});
    ASSERT_EQ(b.High(c.lands), 1) << c.name << ": " << b.shown;
    // The other of the two conferences must stay empty, since a diverted reply is moved and not
    // copied.
    EXPECT_EQ(b.High(c.lands == 1 ? 9 : 1), 0) << c.name;
    Posted p = b.Last(c.lands);
    EXPECT_EQ(p.Header.Privacy, c.privacy) << c.name;
    if (c.note.empty()) {
      EXPECT_EQ(p.Lines[1], "Hello there.") << c.name;
    } else {
      // The note sits between RepLine at index 0 and the reply's text, with an empty line after
      // it.
      EXPECT_EQ(p.Lines[1], "[KAVEL: " + c.note + "]") << c.name;
      EXPECT_EQ(p.Lines[2], "") << c.name;
    }
  }
}

TEST(PostReply, ConferenceZeroAndMissingConferencesGoToTheSysop) {
  struct Case {
    std::string conference;
    bool mailboxes;
    std::string note;
  } cases[] = {
      {"0", false, "Conference (0) does not exist"},
      {"0", true, "User (Ann Lee) does not have a mailbox"},
      {"77", true, "Conference (77) does not exist"},
  };
  // With mailboxes off, conference 0 is treated like any missing number. With them on it means the
  // addressee's mailbox, and Ann Lee has none here, so the note names the user instead. In all
  // three cases the public reply ends in conference 9 as a private one, with its addressee kept.
  for (const Case& c : cases) {
    ReplyBoard b;
    b.Write();
    b.ctx.board.MailboxesAllowed = c.mailboxes;
    Reply r;
    r.Conference = c.conference;
    r.To = "ANN LEE";
    b.Upload({r});
    ASSERT_EQ(b.High(9), 1) << c.note << b.shown;
    Posted p = b.Last(9);
    EXPECT_EQ(p.Lines[1], "[KAVEL: " + c.note + "]");
    EXPECT_EQ(p.Header.Privacy, PrivacyPrivate);
    EXPECT_EQ(p.Header.To, "Ann Lee");
  }
}

TEST(PostReply, AddressedToSysopUsesTheSysopsNameAndAllMarkIsForSysopsOnly) {
  ReplyBoard b;
  b.Write();
  Reply toSysop;
  toSysop.To = "SYSOP";
  Reply toEveryone;
  // The literal is split because a hex escape takes in every hex digit that follows, and the "E"
  // of EVERYONE is one.
  toEveryone.To = "\x15" "EVERYONE";
  b.Upload({toSysop, toEveryone});
  EXPECT_EQ(b.Message(1, 1).Header.To, "Sam Sysop");
  // IsSysop is not set in this test; the marked address is stored as plain "All".
  EXPECT_EQ(b.Message(1, 2).Header.To, "All");
}

TEST(PostReply, SubjectMarkedNeIsFlaggedMailedButStays) {
  ReplyBoard b;
  b.Write();
  Reply r;
  // The prefix is recognised in lower case too. It is cut from the stored subject and survives
  // only as the StatusMailed bit.
  r.Subject = "ne:Echo test";
  b.Upload({r});
  ASSERT_EQ(b.High(1), 1);
  Posted p = b.Last(1);
  EXPECT_EQ(p.Header.Subject, "Echo test");
  // Only the one bit is compared, so other status bits may be set without failing the test.
  EXPECT_EQ(p.Header.Status & StatusMailed, StatusMailed);
  EXPECT_EQ(p.Lines[1], "[KAVEL: Message marked (MAILED) so that MBAG does not process it]");
  // The note has the same form as that of a diverted reply, so this makes sure that the post did
  // not go to the sysop as well.
  EXPECT_EQ(b.High(9), 0);
}

// Two separate checks drop a reply here. The first compares its From with the caller; the second
// looks at the join state and stops even the caller's own reply. Each has its own screen text and
// log entry, and neither counts as an uploaded message.
TEST(PostReply, RepliesNotFromTheCallerOrWhileAwaitingApprovalAreDropped) {
  ReplyBoard b;
  b.Write();
  Reply forged;
  forged.From = "ANN LEE";
  b.Upload({forged});
  EXPECT_EQ(b.High(1), 0);
  EXPECT_TRUE(b.Shown("Cannot post message because it is not from the user online"));
  EXPECT_NE(b.Log().find("Identity crisis"), std::string::npos);

  b.Conf(1).State = JoinPending;
  // The default reply comes from the caller, so only the pending approval can be what stops it.
  b.Upload({Reply{}, forged});
  EXPECT_EQ(b.High(1), 0);
  EXPECT_TRUE(b.Shown("Cannot post message because the Sysop must approve access"));
  EXPECT_NE(b.Log().find("Banned user"), std::string::npos);
  EXPECT_EQ(b.ctx.control.MsgsUploaded, 0);
}

// The join is tried before the approval check. Conference 1 joins at once and takes the post,
// while conference 2 gets no further than JoinPending, and that state then drops the reply meant
// for it.
TEST(PostReply, PostingIntoAnUnjoinedConferenceJoinsIt) {
  ReplyBoard b;
  b.board.AddConference(2, "Approval").NeedsApproval = true;
  b.Write();
  b.Conf(1).State = NotJoined;
  b.Conf(2).State = NotJoined;
  Reply second;
  second.Conference = "2";
  b.Upload({Reply{}, second});
  EXPECT_EQ(b.Conf(1).State, kavel::Joined);
  EXPECT_EQ(b.High(1), 1);
  EXPECT_EQ(b.Conf(2).State, JoinPending);
  EXPECT_EQ(b.High(2), 0) << "waiting for approval: dropped";
}

TEST(PostReply, ReferencesOutsideTheBaseAndAFourthReply) {
  ReplyBoard b;
  auto& general = b.board.Conferences[0];
  // Numbers start after the base number, so the two prepared messages are 101 and 102, the only
  // valid references before the upload.
  general.BaseNumber = 100;
  general.AddMessage("Ann Lee", "All", "Full").Replies[0] = 0;
  // Values unlike any number posted below, so that an overwritten or shifted slot would show.
  general.Messages.back().Replies[0] = 5;
  general.Messages.back().Replies[1] = 6;
  general.Messages.back().Replies[2] = 7;
  general.AddMessage("Ann Lee", "All", "Open");
  b.Write();
  Reply fourth;
  fourth.Reference = "101";
  Reply below;
  below.Reference = "99";
  below.Subject = "Below";
  Reply above;
  above.Reference = "500";
  above.Subject = "Above";
  b.Upload({fourth, below, above});

  // 102 plus three: a bad reference costs a reply its link but not its place in the conference.
  ASSERT_EQ(b.High(1), 105);
  EXPECT_EQ(b.Message(1, 103).Header.ReplyTo, 101) << "posted with its reference";
  MessageHeader full = b.Message(1, 101).Header;
  // All three reply slots of 101 are taken, so the link exists only from the new message back to
  // 101.
  EXPECT_EQ(std::vector<int>(full.Replies, full.Replies + 3), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(b.Message(1, 104).Header.ReplyTo, 0);
  EXPECT_EQ(b.Message(1, 105).Header.ReplyTo, 0);
  EXPECT_TRUE(b.Shown("Invalid reference number: 99")) << b.shown;
  EXPECT_TRUE(b.Shown("Invalid reference number: 500"));
  // The references 99 and 500 are not moved to the nearest valid message; otherwise 102 would have
  // gained a reply link.
  MessageHeader open = b.Message(1, 102).Header;
  EXPECT_EQ(open.Replies[0], 0);
}

TEST(PostReply, ReferencesAreIgnoredWhenSwitchedOff) {
  ReplyBoard b;
  b.board.Conferences[0].AddMessage("Ann Lee", "All", "Hi");
  b.Write();
  b.ctx.session.Opt.ReplyReferences = false;
  Reply r;
  r.Reference = "1";
  b.Upload({r});
  // Neither end of the link may be written: not ReplyTo in the new message, nor a reply slot in
  // the old one.
  EXPECT_EQ(b.Last(1).Header.ReplyTo, 0);
  EXPECT_EQ(b.Message(1, 1).Header.Replies[0], 0);
}

// Replies made here differ in nothing but their subject, which is enough for the duplicate scan to
// tell them apart.
Reply Titled(const std::string& subject) {
  Reply r;
  r.Subject = subject;
  return r;
}

// The full scan checks each reply of a packet, the express scan only the first and takes the rest
// on the strength of it.
TEST(PostReply, DuplicatesWithAndWithoutTheExpressScan) {
  Reply a = Titled("A");
  Reply b2 = Titled("B");
  {
    ReplyBoard b;
    b.Write();
    b.Upload({a, b2});
    b.Upload({a, b2});
    EXPECT_EQ(b.High(1), 2) << "the second upload is all duplicates";
    EXPECT_TRUE(b.Shown("Message not posted as it has been identified as a duplicate"));
    EXPECT_NE(b.Log().find("Duplicate"), std::string::npos);
  }
  {
    ReplyBoard b;
    b.Write();
    b.ctx.session.Opt.ExpressDupScan = true;
    b.Upload({b2});
    Reply c = Titled("C");
    // C leads the packet and is new, so B behind it goes unchecked and is posted a second time: 1
    // + 2 gives 3 messages.
    b.Upload({c, b2});
    EXPECT_EQ(b.High(1), 3) << "only the first reply of a packet is compared";
    size_t first = b.shown.find("Express duplicate scan activated");
    ASSERT_NE(first, std::string::npos);
    // The notice must appear just once, not again for each reply that the express scan lets
    // through.
    EXPECT_EQ(b.shown.find("Express duplicate scan activated", first + 1), std::string::npos);
    // C is now both first and known, so it is dropped and the count stays at 3.
    b.Upload({c});
    EXPECT_EQ(b.High(1), 3) << "the first reply of the next packet is compared";
  }
}

TEST(PostReply, DeletedMessagesAreNoDuplicates) {
  ReplyBoard b;
  // The same names and subject as the default reply, so only the deleted mark keeps it from
  // counting as a duplicate.
  auto& m = b.board.Conferences[0].AddMessage("John Doe", "All", "Hello");
  m.Deleted = 1;
  b.Write();
  b.Upload({Reply{}});
  EXPECT_EQ(b.High(1), 2);
}

// A run killed between a reply's header and its text leaves a header whose
// text is missing; the same upload again posts that reply anew.
TEST(PostReply, HeaderLeftWithoutTextByAKillIsNoDuplicate) {
  const std::vector<Reply> upload = {Titled("A"), Titled("B"), Titled("C")};
  for (size_t killed = 0; killed < upload.size(); ++killed) {
    SCOPED_TRACE("killed while posting reply " + std::to_string(killed));
    ReplyBoard b;
    b.Write();
    b.Upload(upload);
    // What the kill left: the headers up to the killed reply's, the texts
    // before it.
    const std::string dir = b.Native(b.Conf(1).Directory);
    // One record precedes the message headers, hence the 2. For killed = 1 three records remain:
    // that one and the headers of A and B.
    std::filesystem::resize_file(dir + "/MESSAGE.CTL", (killed + 2) * MessageHeaderSize);
    const std::string texts = dir + "/GTMSGS/00001.MES";
    std::string bytes = ReadFile(texts);
    // Each text starts with a marker line numbered from 0, so for killed = 1 the cut falls at SOM1
    // and only A's text remains. The marker must be found: resizing to npos would throw.
    bytes.resize(bytes.find("\x18SOM" + std::to_string(killed)));
    WriteFile(texts, bytes);

    b.Upload(upload);
    std::vector<std::string> live;
    for (uint16_t n = 1; n <= b.High(1); ++n) {
      MessageHeader h;
      ReadHeader(b.ctx, b.Conf(1), n, h);
      // The orphan header still takes up a message number, so the live replies have to be picked
      // out by their deleted mark.
      if (h.Deleted != 0) continue;
      live.push_back(h.Subject);
      // Index 1 is the line after RepLine; at() makes a live header without text fail the test
      // instead of reading past the end.
      EXPECT_EQ(b.Message(1, n).Lines.at(1), "Hello there.") << h.Subject;
    }
    std::sort(live.begin(), live.end());
    EXPECT_EQ(live, (std::vector<std::string>{"A", "B", "C"}));
    MessageHeader orphan;
    // Replies are counted from 0 here but messages from 1.
    ReadHeader(b.ctx, b.Conf(1), static_cast<uint16_t>(killed + 1), orphan);
    EXPECT_NE(orphan.Deleted, 0) << "the header without text is marked deleted";
  }
}

TEST(PostReply, DuplicatesPostedByAnotherNodeAndEarlierInTheUpload) {
  Reply a = Titled("A");
  Reply b2 = Titled("B");
  ReplyBoard b;
  b.Write();
  b.Upload({a});
  // Another node posts B between two uploads.
  auto other = NewDoorContext();
  // The second context works on the same board files, and its screen output is thrown away.
  PointAtBoard(*other, b.board, [](std::string_view) {});
  // A copy, so the append below leaves this node's own entry for conference 1 as it was, and the
  // next upload has to find B in the files.
  Conference theirs = b.Conf(1);
  MessageHeader h;
  h.From = "John Doe";
  h.To = "All";
  h.Subject = "B";
  h.Date = " 3-07-96";
  h.Time = " 9:05";
  // The text differs from that of B in the upload, yet B must still be recognised, because the
  // header fields agree.
  AppendMessage(*other, theirs, h, {"posted elsewhere"}, 0);
  // A is known from the last upload and both copies of B from the other node, so nothing is added
  // to the two messages.
  b.Upload({a, b2, b2});
  EXPECT_EQ(b.High(1), 2) << "A from the last upload, B from the other node";
  Reply c = Titled("C");
  b.Upload({c, c});
  EXPECT_EQ(b.High(1), 3) << "the second C is a duplicate of the first";
}

// A caller with net status in FN posts the network's traffic there: any
// name as From, their user number as Node, the short display and no tag
// line. It is the conference the post goes to that counts: one diverted
// to the sysop's conference is an ordinary post there.
TEST(PostReply, NetStatusIsThatOfTheConferenceThePostGoesTo) {
  ReplyBoard b;
  b.board.AddConference(5, "Echo").NetId = "FN";
  auto& closed = b.board.AddConference(6, "Closed echo");
  closed.NetId = "FN";
  closed.ReadOnly = true;
  b.Write();
  b.ctx.config.NetStatusCaller = true;
  b.ctx.config.NetStatusNets = "FN";
  const std::string separator(65, '\xC4');
  const auto user = static_cast<int16_t>(b.ctx.hostUser.UserNumber);
  Reply r;
  // A name other than the caller's would normally get the reply dropped. Net status in FN is what
  // lets it through.
  r.From = "ANN LEE";

  r.Conference = "5";
  b.Upload({r});
  Posted echo = b.Last(5);
  EXPECT_EQ(echo.Header.From, "Ann Lee");
  EXPECT_EQ(echo.Header.Node, user);
  EXPECT_EQ(echo.Lines, (std::vector<std::string>{RepLine(b), "Hello there."}));
  EXPECT_TRUE(b.Shown("Ann Lee => All (Hello)\r\n")) << b.shown;
  EXPECT_FALSE(b.Shown("Msg Conf:")) << b.shown;
  // Equal first and last positions mean that the separator occurs no more than once.
  EXPECT_EQ(b.shown.find(separator), b.shown.rfind(separator)) << "only the upload's last separator";

  // The read-only rule sends this one to conference 9, which is outside FN. The foreign From is
  // still accepted, but the privacy, the tag line and the long display are those of an ordinary
  // post.
  r.Conference = "6";
  b.Upload({r});
  Posted diverted = b.Last(9);
  EXPECT_EQ(diverted.Header.From, "Ann Lee");
  EXPECT_EQ(diverted.Header.Privacy, PrivacyPrivate);
  EXPECT_EQ(diverted.Lines.back(), " \xFE KAVEL 1.9 ");
  EXPECT_TRUE(b.Shown("Msg Conf: (9) LO/Sysop (Private Msg)")) << b.shown;
  EXPECT_TRUE(b.Shown("    From: Ann Lee")) << b.shown;
}

TEST(PostReply, SkippedAreaBecomesForYou) {
  ReplyBoard b;
  b.Write();
  // Mode 0 leaves the conference out of downloads. Posting there raises it to 1, so that answers
  // to the caller can reach him.
  b.Conf(1).ScanMode = 0;
  b.Upload({Reply{}});
  EXPECT_EQ(b.Conf(1).ScanMode, 1);
}

// Replies held in memory, as another packet format's source hands them
// out: the poster reaches them only through ReplySource and ReplyText.
class MemorySource final : public ReplySource, public ReplyText {
 public:
  struct Entry {
    kavel::Reply reply;
    std::vector<std::string> lines;
  };
  explicit MemorySource(std::vector<Entry> entries) : entries_(std::move(entries)) {}

  // Moving on sets the line position back to 0, so text left unread by the poster is passed over.
  // It has to be called before any of the text methods, as lines_ is null until then. The pointer
  // into entries_ stays valid because the vector is not changed after construction.
  std::optional<kavel::Reply> NextReply() override {
    if (next_ == entries_.size()) return std::nullopt;
    lines_ = &entries_[next_].lines;
    at_ = 0;
    return entries_[next_++].reply;
  }
  ReplyText& Text() override { return *this; }
  void Finish() override { finished = true; }
  // The end is reported by a call of its own with an empty string, after the last line has been
  // handed out.
  std::string NextLine(bool& atEnd) override {
    atEnd = at_ == lines_->size();
    return atEnd ? std::string() : (*lines_)[at_++];
  }
  // Works from the current position but does not move it, so the lines seen here are handed out
  // again by NextLine. The callback ends the look ahead by returning false.
  void ReadAhead(const std::function<bool(const std::string&)>& line) override {
    for (size_t i = at_; i < lines_->size(); ++i)
      if (!line((*lines_)[i])) return;
  }
  std::string FirstLine() override { return at_ < lines_->size() ? (*lines_)[at_] : std::string(); }
  void SkipText() override { at_ = lines_->size(); }

  bool finished = false;

 private:
  std::vector<Entry> entries_;
  size_t next_ = 0;
  const std::vector<std::string>* lines_ = nullptr;
  size_t at_ = 0;
};

TEST(PostReplies, RepliesOfAnotherSourceMeetTheSameRules) {
  ReplyBoard b;
  b.Write();
  kavel::Reply reply;
  reply.Conference = 1;
  reply.Date = "03-07-96";
  reply.Time = "09:05";
  reply.Addressee = reply.LoggedTo = "ALL";
  reply.Subject = reply.LoggedSubject = "From memory";
  // Copied before Private is set on the caller's own reply, so the three entries share only the
  // common fields.
  kavel::Reply forged = reply;
  forged.From = "ANN LEE";
  kavel::Reply mine = reply;
  mine.From = "JOHN DOE";
  mine.Private = true;
  kavel::Reply control = reply;
  control.Kind = ReplyKind::Control;
  control.Addressee = "KAVEL";
  control.Subject = "CONFIG";
  // The forged reply comes first, to show that dropping it does not keep the next two from being
  // handled.
  MemorySource source({{forged, {"not to be posted"}}, {mine, {"first", "second"}}, {control, {"SCAN ALL"}}});
  const uint16_t before = b.High(1);
  UploadTally tally;
  b.shown.clear();
  PostReplies(b.ctx, source, &tally);

  EXPECT_TRUE(b.Shown("Cannot post message because it is not from the user online")) << b.shown;
  ASSERT_EQ(b.High(1), before + 1);
  const Posted p = b.Last(1);
  EXPECT_EQ(p.Header.From, "John Doe");
  EXPECT_EQ(p.Header.Privacy, PrivacyPrivate);
  EXPECT_EQ(p.Header.Date, " 3-07-96");
  EXPECT_EQ(p.Lines, (std::vector<std::string>{RepLine(b), "first", "second", "---", " \xFE KAVEL 1.9 "}));
  EXPECT_TRUE(b.Shown("Controltype SCAN ignored")) << b.shown;
  EXPECT_TRUE(source.finished);
  // The forged reply counts nowhere and the control message has a counter of its own, which leaves
  // one posted.
  EXPECT_EQ(tally.Posted, 1);
  EXPECT_EQ(tally.ControlMessages, 1);
  EXPECT_EQ(b.ctx.control.MsgsUploaded, 1);
}

// The deposit is replies times DepositPerReply in hundredths, rounded to the nearest whole credit
// and limited to DepositCap less what was deposited before. In the first row 300 + 50 = 350 gives
// 3; in the second only 100 - 98 = 2 fit; in the last 20 + 50 = 70 gives 0.
TEST(ReadReplies, TimeBankDepositIsCappedAndSaved) {
  struct Case {
    uint16_t perReply, cap, deposits, replies;
    uint16_t credit;
  } cases[] = {
      {150, 100, 0, 2, 3},   // (2 * 150 + 50) / 100
      {150, 100, 98, 2, 2},  // capped by the room left
      {150, 100, 100, 2, 0},
      {20, 100, 0, 1, 0},    // rounds to nothing
  };
  for (const Case& c : cases) {
    ReplyBoard b;
    b.Write();
    b.ctx.session.TimeBank.BankOn = true;
    b.ctx.session.TimeBank.DepositPerReply = c.perReply;
    b.ctx.session.TimeBank.DepositCap = c.cap;
    b.ctx.hostUser.BankDeposits = c.deposits;
    // A balance other than zero shows whether the deposit is added or overwrites it.
    b.ctx.hostUser.BankCredits = 10;
    std::vector<Reply> replies;
    for (uint16_t i = 0; i < c.replies; ++i) {
      Reply r;
      // Each reply needs its own subject, or the duplicate scan would drop all but the first and
      // lower the deposit.
      r.Subject = "R" + std::to_string(i);
      replies.push_back(r);
    }
    b.Upload(replies);
    EXPECT_EQ(b.ctx.hostUser.BankCredits, 10 + c.credit) << c.perReply << "/" << c.deposits;
    EXPECT_EQ(b.ctx.hostUser.BankDeposits, c.deposits + c.credit);
    // The message must be absent when the deposit comes to 0, whether by the cap or by rounding.
    EXPECT_EQ(b.Shown("into time bank account"), c.credit > 0);
  }
}

}  // namespace
}  // namespace kavel::test
