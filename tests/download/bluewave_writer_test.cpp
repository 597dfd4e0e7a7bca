// Blue Wave packets the download builds, read back by the fixture's reader
// of the format (written from the format's byte offsets, reading as
// MultiMail does): the board and the caller, every conference as an area,
// the joined ones subscribed with their counts, the messages' fields and
// texts, the packet's name and its digit per day.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/data/control_file.h"
#include "door/download/bluewave_name.h"
#include "door/download/packet_builder.h"
#include "door/records/bluewave_records.h"
#include "fixtures/lib/bluewave_fixture.h"
#include "tests/download/download_board.h"

namespace kavel::test {
namespace {

namespace bw = fixture::bluewave;

// A download board set up for a Blue Wave caller. The tests add conferences and messages, call
// Ready, join conferences, build, and then Read the packet back; BoardId supplies the HARBOUR in
// the file names Read asks for.
struct BlueWaveBoard : DownloadBoard {
  BlueWaveBoard() {
    ctx.config.BoardId = "HARBOUR";
    ctx.config.BoardName = "Harbour Light BBS";
    ctx.config.SysopName = "Rita Vance";
    ctx.session.CallerFormat = PacketFormat::BlueWave;
  }

  // As start-up leaves it: the caller's settings directory made.
  void Ready() {
    // Qualified, since a plain Ready() would call this method again without end.
    DownloadBoard::Ready();
    MakeUserSettingsDir(ctx);
  }

  bw::MailPacket Read() {
    return bw::ReadMailPacket(Packet("HARBOUR.INF"), Packet("HARBOUR.MIX"), Packet("HARBOUR.FTI"),
                              Packet("HARBOUR.DAT"));
  }
};

// One build over five conferences in different states: General and Fido Net have new mail, Swap
// Shop is joined but read to its end, Unjoined has mail but no join, and Waiting has a join
// pending.
TEST(BlueWaveWriter, APacketReadsAsTheReaderReadsIt) {
  BlueWaveBoard b;
  const std::string longName = "Bartholomew Fitzgerald-Smythes";  // 30, the host's longest
  const std::string longSubject = "A subject the host keeps whole";
  ASSERT_EQ(longName.size(), 30u);
  ASSERT_EQ(longSubject.size(), 30u);
  auto& general = b.board.AddConference(1, "General");
  general.AddMessage("Ann Lee", "All", "Board rules").Lines = {"Be kind to each other.", "Thanks!"};
  auto& personal = general.AddMessage(longName, "John Doe", longSubject);
  personal.Lines = {"For you alone."};
  personal.Privacy = 1;
  personal.ReplyTo = 1;
  personal.When = {1997, 1, 4, 21, 30};
  // The literal is split because E is a hex digit and would be read as part of the escape. Mail
  // addressed this way counts as personal, unlike the mail to All.
  general.AddMessage("Ann Lee", "\x15" "Everyone", "Read me").Lines = {"To every reader."};
  auto& net = b.board.AddConference(2, "Fido Net");
  net.NetId = "FN";
  net.AddMessage("Ivan Iris", "John Doe", "Netmail for you").Lines = {
      "\x01MSGID: 1:123/456 1a2b3c4d", "Hello over the net.", "---", ".ORIGIN: 123/456 Far Away BBS"};
  auto& swap = b.board.AddConference(3, "Swap Shop");
  AddMessages(swap, 2);
  auto& unjoined = b.board.AddConference(4, "Unjoined");
  AddMessages(unjoined, 2);
  b.board.AddConference(5, "Waiting");
  b.Ready();
  b.Join(1);
  // The second argument is the last message read, the third the caller's choice of mail: 2 comes
  // out as AreaPersonalAndAll below, 1 as AreaPersonalOnly.
  b.Join(2, 0, 2).Flags |= FlagNetmail;
  b.Join(3, 2, 1);  // nothing new
  OpenConferenceBase(b.ctx, b.Enter(4));
  b.Enter(5).State = JoinPending;
  b.ctx.config.NetworkList = "FN ";

  const PacketBuild build = BuildPacket(b.ctx);
  ASSERT_EQ(build.Result, BuildResult::Ready) << b.shown;
  // Four messages are three from General and one from Fido Net. Three are personal: two in
  // General, by name and by the every-reader address, and the netmail.
  EXPECT_EQ(build.Messages, 4u);
  EXPECT_EQ(build.Personal, 3u);
  EXPECT_EQ(build.FormatName, "Blue Wave");
  EXPECT_EQ(b.WorkFiles(), (std::vector<std::string>{"HARBOUR.DAT", "HARBOUR.FTI", "HARBOUR.INF", "HARBOUR.MIX",
                                                      "HARBOUR.PTR"}));

  const bw::MailPacket p = b.Read();
  EXPECT_EQ(p.Problem, "");
  const bw::Inf& h = p.Header;
  EXPECT_EQ(h.Ver, 3);
  EXPECT_EQ(h.LoginName, "John Doe");
  EXPECT_EQ(h.AliasName, "");
  EXPECT_EQ(h.Sysop, "Rita Vance");
  EXPECT_EQ(h.SystemName, "Harbour Light BBS");
  EXPECT_EQ(h.PacketId, "HARBOUR");
  EXPECT_EQ(h.UsesUplFile, 1);
  EXPECT_EQ(h.FromToLen, 30);
  EXPECT_EQ(h.SubjectLen, 30);
  EXPECT_EQ(h.MaxFreqs, 10);
  EXPECT_EQ((std::vector<uint16_t>{h.InfHeaderLen, h.InfAreaInfoLen, h.MixStructLen, h.FtiStructLen}),
            (std::vector<uint16_t>{1230, 80, 14, 186}));

  // Every conference of the table, in its order; the joined ones
  // subscribed, also without new mail; the pending one listed only.
  struct AreaCase {
    std::string number, tag, title;
    uint16_t flags;
    bool subscribed;
    uint16_t total, personal;
  };
  // The tag is the conference name in capitals with underscores for spaces. A joined area has
  // AreaScanning, with or without new mail; the other two have just AreaPost. Totals count what
  // this packet holds, so Swap Shop and Unjoined show 0 though both have two messages in their
  // bases.
  const std::vector<AreaCase> areas = {
      {"1", "GENERAL", "General", AreaScanning | AreaPost, true, 3, 2},
      {"2", "FIDO_NET", "Fido Net", AreaScanning | AreaPersonalAndAll | AreaEcho | AreaNetmail | AreaPost, true, 1, 1},
      {"3", "SWAP_SHOP", "Swap Shop", AreaScanning | AreaPersonalOnly | AreaPost, true, 0, 0},
      {"4", "UNJOINED", "Unjoined", AreaPost, false, 0, 0},
      {"5", "WAITING", "Waiting", AreaPost, false, 0, 0},
  };
  ASSERT_EQ(p.Areas.size(), areas.size());
  for (size_t k = 0; k < areas.size(); ++k) {
    const AreaCase& want = areas[k];
    const bw::PacketArea& got = p.Areas[k];
    SCOPED_TRACE(want.tag);
    EXPECT_EQ(got.Info.AreaNum, want.number);
    EXPECT_EQ(got.Info.EchoTag, want.tag);
    EXPECT_EQ(got.Info.Title, want.title);
    EXPECT_EQ(got.Info.AreaFlags, want.flags);
    EXPECT_EQ(got.Info.NetworkType, 0);
    EXPECT_EQ(got.Subscribed, want.subscribed);
    EXPECT_EQ(got.Counts.TotMsgs, want.total);
    EXPECT_EQ(got.Counts.NumPers, want.personal);
  }
  // An area without new mail points where the next area's headers start:
  // after the four headers.
  EXPECT_EQ(p.Areas[2].Counts.MsghPtr, 4 * 186);

  const std::vector<bw::Message>& mail = p.Areas[0].Messages;
  ASSERT_EQ(mail.size(), 3u);
  EXPECT_EQ(mail[0].Header.From, "Ann Lee");
  EXPECT_EQ(mail[0].Header.To, "All");
  EXPECT_EQ(mail[0].Header.Subject, "Board rules");
  EXPECT_EQ(mail[0].Header.Date, "07 Mar 96  09:05:00");
  EXPECT_EQ(mail[0].Header.MsgNum, 1);
  EXPECT_EQ(mail[0].Header.Flags, 0);
  EXPECT_EQ(mail[0].Text, "Be kind to each other.\rThanks!\r");
  // Names and subjects at the host's whole length, not QWK's 25.
  EXPECT_EQ(mail[1].Header.From, longName);
  EXPECT_EQ(mail[1].Header.Subject, longSubject);
  EXPECT_EQ(mail[1].Header.Date, "04 Jan 97  21:30:00");
  EXPECT_EQ(mail[1].Header.ReplyTo, 1);
  EXPECT_EQ(mail[1].Header.Flags, FidoPrivate | FidoRead) << "private, and received now";
  // Mail to every reader is the caller's, by the caller's name.
  EXPECT_EQ(mail[2].Header.To, "John Doe");

  const bw::Message& netmail = p.Areas[1].Messages.at(0);
  EXPECT_EQ(netmail.Header.OrigZone, 1) << "the host has no zones; 0 is none to the reader";
  EXPECT_EQ(netmail.Header.OrigNet, 123);
  EXPECT_EQ(netmail.Header.OrigNode, 456);
  // All four lines end in CR, the last one too, and the line that starts with \x01 is passed on as
  // it stands.
  EXPECT_EQ(netmail.Text, "\x01MSGID: 1:123/456 1a2b3c4d\rHello over the net.\r---\r.ORIGIN: 123/456 Far Away BBS\r");

  // The pointers of the packet, as for QWK.
  EXPECT_EQ(b.ctx.conferences.Entries[0].NewLastRead, 3);
  EXPECT_EQ(b.ctx.conferences.Entries[1].NewLastRead, 1);
}

// A host text as the DAT carries it, after its leading space.
TEST(BlueWaveWriter, Texts) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool hidden = false, sevenBit = false;
    std::string text;
  };
  // The NUL case gives its length, 7, so the string doesn't stop at the NUL, and splits its
  // literals before c and d, which would otherwise be read as hex digits of the escapes. With
  // plain characters 0xFE becomes an asterisk, while 0x82 and 0xE3 become tildes. An empty line
  // leaves two CRs in a row.
  const std::vector<Case> cases = {
      {"lines end in CR", {"one", "", "three"}, false, false, "one\r\rthree\r"},
      {"hidden lines are left out", {";rep:7,0", "text"}, false, false, "text\r"},
      {"or hidden from the reader on request", {";rep:7,0", "text"}, true, false, "\x01rep:7,0\rtext\r"},
      {"NUL, marker and end-of-file bytes", {std::string("a\0b\x18" "c\x1A" "d", 7)}, false, false, "a~b~c~d\r"},
      {"code page 437 kept", {"caf\x82 \xFE"}, false, false, "caf\x82 \xFE\r"},
      {"plain characters only", {"caf\x82 \xFE \xE3"}, false, true, "caf~ * ~\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlueWaveBoard b;
    b.board.AddConference(1, "General").AddMessage("Ann Lee", "All", "Text").Lines = c.lines;
    b.Ready();
    if (c.sevenBit) b.Join(1).Flags |= FlagSevenBit;
    else b.Join(1);
    // With this on, the build turns the leading semicolon of a hidden line into \x01 instead of
    // dropping the line.
    b.ctx.control.HiddenHeaders = c.hidden;
    ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
    const bw::MailPacket p = b.Read();
    EXPECT_EQ(p.Problem, "");
    ASSERT_EQ(p.Areas.at(0).Messages.size(), 1u);
    EXPECT_EQ(p.Areas[0].Messages[0].Text, c.text);
  }
}

// The flags an area gets from the conference's rules and the caller.
TEST(BlueWaveWriter, AreaFlags) {
  struct Case {
    const char* what;
    std::string netId;
    uint8_t conferenceFlags;
    bool sysop;
    uint16_t flags;  // besides AreaScanning
  };
  // FN makes the area an echo, LO and $$ don't. A read-only conference loses AreaPost, and the
  // sysop gets it back. Public only, private only and plain characters add a restriction beside
  // AreaPost.
  const std::vector<Case> cases = {
      {"local", "LO", 0, false, AreaPost},
      {"echo", "FN", 0, false, AreaEcho | AreaPost},
      {"the caller's personal directory", "$$", 0, false, AreaPost},
      {"netmail", "FN", FlagNetmail, false, AreaEcho | AreaNetmail | AreaPost},
      {"read only", "LO", FlagReadOnly, false, 0},
      {"read only, for the sysop", "LO", FlagReadOnly, true, AreaPost},
      {"public only", "LO", FlagPublicOnly, false, AreaPost | AreaNoPrivate},
      {"private only", "LO", FlagPrivateOnly, false, AreaPost | AreaNoPublic},
      {"plain characters", "LO", FlagSevenBit, false, AreaPost | AreaNoHighBit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlueWaveBoard b;
    b.board.AddConference(1, "General");
    b.Ready();
    Conference& conf = b.Join(1);
    conf.NetId = c.netId;
    // Assigned, not added with |=, so the flags come from the case alone and nothing Join set
    // stays.
    conf.Flags = c.conferenceFlags;
    b.ctx.board.IsSysop = c.sysop;
    // The conference has no messages, and without this the build would end in NothingToSend.
    b.ctx.control.ZeroPacket = true;
    ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
    const bw::MailPacket p = b.Read();
    ASSERT_EQ(p.Areas.size(), 1u);
    EXPECT_EQ(p.Areas[0].Info.AreaFlags, AreaScanning | c.flags);
  }
}

// The right is given per network: of the two joined conferences, the one whose net id is in
// NetStatusNets gets AreaAnyName. It travels in the area's flags, and no NETFLAGS.DAT is added to
// the packet.
TEST(BlueWaveWriter, NetStatusLetsTheCallerPostUnderAnyName) {
  BlueWaveBoard b;
  b.board.AddConference(1, "General");
  b.board.AddConference(2, "Fido Net").NetId = "FN";
  b.Ready();
  b.Join(1);
  b.Join(2);
  b.ctx.config.NetworkList = "FN ";
  b.ctx.config.NetStatusCaller = true;
  b.ctx.config.NetStatusNets = "FN";
  b.ctx.control.ZeroPacket = true;
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  const bw::MailPacket p = b.Read();
  ASSERT_EQ(p.Areas.size(), 2u);
  EXPECT_FALSE(p.Areas[0].Info.AreaFlags & AreaAnyName);
  EXPECT_TRUE(p.Areas[1].Info.AreaFlags & AreaAnyName);
  EXPECT_FALSE(b.Has("NETFLAGS.DAT"));
}

// Without new mail, a dummy packet still has all four files; the reader
// needs them.
TEST(BlueWaveWriter, ADummyPacketHoldsEveryFile) {
  BlueWaveBoard b;
  b.board.AddConference(1, "General");
  b.Ready();
  b.Join(1);
  b.ctx.control.ZeroPacket = true;
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  EXPECT_TRUE(b.shown.find("a dummy Blue Wave packet is being sent") != std::string::npos) << b.shown;
  const bw::MailPacket p = b.Read();
  EXPECT_EQ(p.Problem, "");
  ASSERT_EQ(p.Areas.size(), 1u);
  EXPECT_TRUE(p.Areas[0].Subscribed);
  // No message headers were written, so the area's pointer is 0 and the header and text files are
  // empty, but the area is still listed as subscribed.
  EXPECT_EQ(p.Areas[0].Counts.MsghPtr, 0);
  EXPECT_EQ(b.Packet("HARBOUR.FTI"), "");
  EXPECT_EQ(b.Packet("HARBOUR.DAT"), "");
}

// The caller's limit on the message file holds for the DAT.
TEST(BlueWaveWriter, TheSizeLimitHoldsForTheTexts) {
  BlueWaveBoard b;
  auto& general = b.board.AddConference(1, "General");
  // Each text is 700 characters plus its CR and leading space, 702 bytes. The limit of 1K is 1024:
  // after the first message 702 is under it, after the second 1404 is over, so the build stops at
  // two.
  for (int i = 0; i < 4; ++i) general.AddMessage("Ann Lee", "All", "Long").Lines = {std::string(700, 'x')};
  b.Ready();
  b.Join(1);
  b.ctx.control.MaxPacketK = 1;
  const PacketBuild build = BuildPacket(b.ctx);
  ASSERT_EQ(build.Result, BuildResult::Ready);
  EXPECT_TRUE(build.Full);
  // The message that crossed the limit is whole, no other is started.
  EXPECT_EQ(build.Messages, 2u);
  EXPECT_EQ(b.Read().Areas.at(0).Counts.TotMsgs, 2);
  // The pointer stops at the last message sent, which leaves 3 and 4 for the next download.
  EXPECT_EQ(b.ctx.conferences.Entries[0].NewLastRead, 2);
}

TEST(BlueWavePacketName, WeekdayLetters) {
  const char* letters[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  for (uint16_t day = 0; day < 7; ++day) {
    // Days 3 to 9 cover one week; the cast is needed because 3 + day is an int, and braces allow
    // no narrowing.
    const DateTime date{2027, 1, static_cast<uint16_t>(3 + day)};  // Sunday 3 January 2027 on
    EXPECT_EQ(WeekdayLetters(date), letters[day]) << date.Day;
  }
  EXPECT_EQ(WeekdayLetters(DateTime{2000, 2, 29}), "TU");
}

TEST(BlueWavePacketName, EachBuildOfTheDayTakesTheNextDigit) {
  BlueWaveBoard b;
  AddMessages(b.board.AddConference(1, "General"), 3);
  b.Ready();
  b.Join(1);
  // 21 December 1996 was a Saturday.
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    const PacketBuild build = BuildPacket(b.ctx);
    ASSERT_EQ(build.Result, BuildResult::Ready);
    names.push_back(build.ArchiveName);
    // LastRead is still 0; with NewLastRead back at 0 too, the next round finds the same three
    // messages new.
    b.ctx.conferences.Entries[0].NewLastRead = 0;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"HARBOUR.SA0", "HARBOUR.SA1", "HARBOUR.SA2"}));
  // The counter file keeps the date and the digit last used, not the next one: three builds leave
  // 2.
  EXPECT_EQ(b.File(PacketCounterPath(b.ctx)), "1996-12-21 2\r\n");

  // A build that sends nothing uses no digit.
  b.ctx.conferences.Entries[0].LastRead = 3;
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::NothingToSend);
  EXPECT_EQ(b.File(PacketCounterPath(b.ctx)), "1996-12-21 2\r\n");

  // The next day starts again.
  b.clock = {1996, 12, 22, 9, 0, 0};
  // Makes the three messages new again. The date in the file is now yesterday's, so the count
  // restarts at 0 and the letters change to SU.
  b.ctx.conferences.Entries[0].LastRead = 0;
  EXPECT_EQ(BuildPacket(b.ctx).ArchiveName, "HARBOUR.SU0");
}

TEST(BlueWavePacketName, TheCounterFile) {
  BlueWaveBoard b;
  b.Ready();
  const DateTime monday{2027, 1, 4};
  struct Case {
    const char* what;
    const char* file;  // nullptr: none
    uint8_t next;
  };
  // The stored digit counts when the whole date matches: then it goes up by one, with 9 followed
  // by 0. 28 December 2026 is a Monday like 4 January 2027, so comparing weekdays alone would give
  // 4 there instead of 0. A file without a usable digit counts as none.
  const std::vector<Case> cases = {
      {"no file", nullptr, 0},
      {"the same day", "2027-01-04 3\r\n", 4},
      {"after 9, 0 again", "2027-01-04 9\r\n", 0},
      {"another day", "2027-01-03 3\r\n", 0},
      {"the same weekday a week before", "2026-12-28 3\r\n", 0},
      {"not a digit", "2027-01-04 x\r\n", 0},
      {"empty", "", 0},
  };
  const std::string path = PacketCounterPath(b.ctx);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)dos::DeleteFile(path);  // none for the first case
    // An empty string still makes a file, of no bytes; nullptr leaves the path without one.
    if (c.file) WriteFile(b.Native(path), c.file);
    EXPECT_EQ(NextPacketDigit(b.ctx, monday), c.next);
  }
  // Stores 5 as the digit used, in place of the empty file the last case left; the next one that
  // day would be 6.
  KeepPacketDigit(b.ctx, monday, 5);
  EXPECT_EQ(b.File(path), "2027-01-04 5\r\n");
}

}  // namespace
}  // namespace kavel::test
