// The download's conference loop on fixture boards: limits, selection,
// status bits, the space limit, empty packets and the abort key.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/core/download_state.h"
#include "door/download/mail_scan.h"
#include "door/download/packet_builder.h"
#include "door/records/text_helpers.h"
#include "tests/download/download_board.h"
#include "tests/support/door_context.h"

namespace kavel::test {
namespace {

// Used on the screen text, the log and raw packet bytes alike. std::string::find is not stopped by
// a NUL byte, so a search through MESSAGES.DAT reaches text that lies behind binary header fields.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The packet limit counts across conferences: with 8 messages in each and a limit of 10, Conf1
// gives 8 and Conf2 gives the remaining 2. Conf3 is not reached, so its pointer stays 0 and it
// gets no index file.
TEST(PacketBuilder, PacketLimitStopsInTheSecondConference) {
  DownloadBoard b;
  for (uint16_t n : {1, 2, 3}) AddMessages(b.board.AddConference(n, "Conf" + std::to_string(n)), 8);
  b.Ready();
  for (uint16_t n : {1, 2, 3}) b.Join(n);
  b.ctx.control.MaxPerPacket = 10;

  const PacketBuild build = BuildPacket(b.ctx);
  ASSERT_EQ(build.Result, BuildResult::Ready);

  auto& e = b.ctx.conferences.Entries;
  EXPECT_EQ(e[0].NewLastRead, 8);
  EXPECT_EQ(e[1].NewLastRead, 2) << "the last header read";
  EXPECT_EQ(e[2].NewLastRead, 0);
  EXPECT_TRUE(build.Full);
  // Two are left because Conf2, where the limit struck, is counted together with Conf3, which was
  // not begun.
  EXPECT_TRUE(Contains(b.shown, "Maximum packet size reached\r\n2 conferences left to process"));
  EXPECT_TRUE(Contains(b.shown, "    Personal:  0 messages\r\nTotal bagged: 10 messages"));
  // Index 9 is the tenth line of CONTROL.DAT, the message count; the other tests here read the
  // packet's total from the same place.
  EXPECT_EQ(b.PacketLines("CONTROL.DAT")[9], "10");
  EXPECT_TRUE(b.Has("001.NDX"));
  EXPECT_TRUE(b.Has("002.NDX"));
  EXPECT_FALSE(b.Has("003.NDX"));
  // The pointer file carries the new pointers.
  EXPECT_EQ(b.Packet("NONAME.PTR"),
            std::string("\0\x20\0\x20\x01\0\x08\0\x02\0\x02\0\x03\0\0\0", 16));

  std::string log = b.Log();
  EXPECT_TRUE(Contains(log, "Net/Description    Pers Total"));
  EXPECT_TRUE(Contains(log, " LO/Conf1     0     8"));
  EXPECT_TRUE(Contains(log, " LO/Conf2     0     2"));
  EXPECT_TRUE(Contains(log, "Packet Totals         0    10  Files   0   Bulletins   0   [ZIP]"));
}

// Conference 1 gives 3 messages and conference 2 gives 2, which makes the limit of 5. The text
// searched for has no "s" after "conference" and starts at a line break, so neither a plural nor a
// longer number such as 11 would match.
TEST(PacketBuilder, OneConferenceLeftIsSingular) {
  DownloadBoard b;
  for (uint16_t n : {1, 2}) AddMessages(b.board.AddConference(n, "Conf" + std::to_string(n)), 3);
  b.Ready();
  b.Join(1);
  b.Join(2);
  // The conference that filled the packet counts as left.
  b.ctx.control.MaxPerPacket = 5;
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  EXPECT_TRUE(Contains(b.shown, "\r\n1 conference left to process")) << b.shown;
}

// The pointer starts at 1 and the conference limit is 4, so messages 2 to 5 are taken and 6 and 7
// remain. Reaching this limit ends the conference but does not make the packet Full, which is kept
// for the limits on the whole packet.
TEST(PacketBuilder, PerConferenceLimitAndRemainingCount) {
  DownloadBoard b;
  AddMessages(b.board.AddConference(1, "General"), 7);
  b.Ready();
  b.Join(1, 1);
  b.ctx.control.MaxPerConference = 4;
  const PacketBuild build = BuildPacket(b.ctx);
  ASSERT_EQ(build.Result, BuildResult::Ready);
  EXPECT_EQ(b.ctx.conferences.Entries[0].NewLastRead, 5);
  EXPECT_FALSE(build.Full);
  // Remain (7 - 5), personal, bagged.
  EXPECT_TRUE(Contains(b.shown, "    1  LO/General  ALL       2        0       4\r\n")) << b.shown;
}

// A skipped conference still gets a row on the screen, marked SKP, while an unjoined one gets no
// row. Both keep pointer 0 and add nothing to the count, so the 2 in CONTROL.DAT comes from
// conference 1 alone.
TEST(PacketBuilder, SkippedAndUnjoinedConferencesKeepTheirPointers) {
  DownloadBoard b;
  AddMessages(b.board.AddConference(1, "General"), 2);
  AddMessages(b.board.AddConference(2, "Skipped"), 2);
  AddMessages(b.board.AddConference(3, "Unjoined"), 2);
  b.Ready();
  b.Join(1);
  b.Join(2, 0, 0);
  b.Enter(3).LastRead = 0;
  OpenConferenceBase(b.ctx, b.ctx.conferences.Entries[2]);

  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  auto& e = b.ctx.conferences.Entries;
  EXPECT_EQ(e[0].NewLastRead, 2);
  EXPECT_EQ(e[1].NewLastRead, 0);
  EXPECT_EQ(e[2].NewLastRead, 0);
  EXPECT_TRUE(Contains(b.shown, "    2  LO/Skipped  SKP  Area skipped\r\n"));
  EXPECT_FALSE(Contains(b.shown, "Unjoined  "));
  EXPECT_EQ(b.PacketLines("CONTROL.DAT")[9], "2");
}

// Selection by scan mode and the rules that drop a candidate.
TEST(MailSelection, Rules) {
  // The rows below fill these fields by position, so a new field has to go into each row at the
  // same place. The type matters too: the two numbers after the privacy flag are Net and Node,
  // then come the third reply slot and the deleted flag, and the last value is the expected
  // answer.
  struct Case {
    const char* what;
    uint8_t mode;
    std::string from, to;
    uint8_t privacy = 0;
    int16_t net = 0, node = 0, thirdReply = 0;
    uint8_t deleted = 0;
    bool netmail = false, sysop = false, ownReplies = false;
    bool taken;
  };
  // The caller is John Doe, user number 1, in each row, and names match whatever their case. A 1
  // in Node or in the third reply slot therefore stands for the caller. The literal "\x15" is
  // closed before "Everyone" because E is a hex digit and would be read as part of the escape.
  const std::vector<Case> cases = {
      {"mode 3 takes public mail", 3, "Ann Lee", "Bob", 0, 0, 0, 0, 0, false, false, false, true},
      {"mode 1 skips mail to others", 1, "Ann Lee", "Bob", 0, 0, 0, 0, 0, false, false, false, false},
      {"mode 1 takes mail to the caller", 1, "Ann Lee", "john doe", 0, 0, 0, 0, 0, false, false, false, true},
      {"mode 1 takes 0x15 mail", 1, "Ann Lee", "\x15" "Everyone", 0, 0, 0, 0, 0, false, false, false, true},
      {"mode 2 takes mail to ALL", 2, "Ann Lee", "all", 0, 0, 0, 0, 0, false, false, false, true},
      {"mode 2 skips mail to others", 2, "Ann Lee", "Bob", 0, 0, 0, 0, 0, false, false, false, false},
      {"mode 0 takes nothing", 0, "Ann Lee", "john doe", 0, 0, 0, 0, 0, false, false, false, false},
      {"deleted", 3, "Ann Lee", "All", 0, 0, 0, 0, 1, false, false, false, false},
      {"private to ALL", 3, "Ann Lee", "All", 1, 0, 0, 0, 0, false, false, false, false},
      {"private to ALL, sysop", 3, "Ann Lee", "All", 1, 0, 0, 0, 0, false, true, false, true},
      {"private to the caller", 3, "Ann Lee", "John Doe", 1, 0, 0, 0, 0, false, false, false, true},
      {"private netmail to the caller off-net", 3, "Ann Lee", "John Doe", 1, 5, 7, 0, 0, true, false, false, false},
      {"own message, no own replies", 3, "John Doe", "All", 0, 0, 0, 0, 0, false, false, false, false},
      {"own message, own replies", 3, "John Doe", "All", 0, 0, 0, 0, 0, false, false, true, true},
      {"caller's number in Node with Net 0", 3, "Ann Lee", "All", 0, 0, 1, 0, 0, false, false, true, false},
      {"caller's number in Node off-net", 3, "Ann Lee", "All", 0, 5, 1, 0, 0, false, false, true, true},
      {"own netmail by third reply slot", 3, "Ann Lee", "All", 0, 5, 9, 1, 0, true, false, true, false},
      {"third reply slot outside netmail", 3, "Ann Lee", "All", 0, 5, 9, 1, 0, false, false, true, true},
  };
  for (const Case& k : cases) {
    // A new context for each row keeps the sysop flag and the own-replies setting of one case from
    // reaching the next.
    kavel::test::DoorContext ctx;
    ctx.session.CallerToName = "JOHN DOE";
    ctx.hostUser.UserNumber = 1;
    ctx.board.IsSysop = k.sysop;
    ctx.control.SendOwnReplies = k.ownReplies;
    Conference conf;
    conf.ScanMode = k.mode;
    if (k.netmail) conf.Flags |= FlagNetmail;
    MessageHeader h;
    h.From = k.from;
    h.To = k.to;
    h.Privacy = k.privacy;
    h.Net = k.net;
    h.Node = k.node;
    // The third reply slot identifies the sender in netmail conferences alone. The same value 1
    // drops the message when the netmail flag is set and has no effect without it, as the last two
    // rows show.
    h.Replies[2] = k.thirdReply;
    h.Deleted = k.deleted;
    EXPECT_EQ(SelectMessage(ctx, conf, h), k.taken) << k.what;
  }
}

// The message is private and addressed to Bob, so the caller would normally not get it. Caller
// status, a network on the list and the option are needed together; the first two are held fixed
// here, and the result follows the option.
TEST(MailSelection, NetStatusLetsPrivateMailThroughOnlyWithTheOption) {
  for (bool option : {false, true}) {
    kavel::test::DoorContext ctx;
    ctx.session.CallerToName = "JOHN DOE";
    ctx.hostUser.UserNumber = 1;
    ctx.config.NetStatusCaller = true;
    ctx.config.NetStatusNets = "FN";
    ctx.session.Opt.NetStatusPrivate = option;
    Conference conf;
    conf.ScanMode = 3;
    conf.NetId = "FN";
    MessageHeader h;
    h.From = "Ann Lee";
    h.To = "Bob";
    h.Privacy = 1;
    EXPECT_EQ(SelectMessage(ctx, conf, h), option);
  }
}

// Message 1 is the caller's own and is left out, so the packet holds messages 2 and 3. The pointer
// still passes over message 1, and the numbers in the packet stay those of the message base.
TEST(PacketBuilder, OwnMessagesOnlyWhenWantedAndStatusBitsRewritten) {
  DownloadBoard b;
  auto& c = b.board.AddConference(1, "General");
  c.AddMessage("John Doe", "All", "Mine").Lines = {"mine"};
  auto& toMe = c.AddMessage("Ann Lee", "John Doe", "For you");
  toMe.Lines = {"yours"};
  // A reply link that is not zero gives the stored header something to lose, so the comparison
  // further down would notice if marking the message rewrote more than its status.
  toMe.Replies[0] = 7;
  c.AddMessage("Ann Lee", "All", "Public").Lines = {"all"};
  b.Ready();
  b.Join(1);
  // Taken before the build, because the build itself changes the record on disk.
  std::string before = b.HeaderRecord(1, 2);

  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  std::string dat = b.Packet("MESSAGES.DAT");
  // One leading block, then a header block and a text block for each of the two messages. The
  // first header thus starts at byte 128 and the second at 3 * 128, with the status character at
  // offset 0 and the number in the seven bytes after it.
  ASSERT_EQ(dat.size(), 128u * 5);
  EXPECT_EQ(dat.substr(128 + 1, 7), "2      ");
  EXPECT_EQ(dat[128], '-') << "received and public once the caller has it";
  EXPECT_EQ(dat.substr(3 * 128 + 1, 7), "3      ");
  EXPECT_EQ(b.PacketLines("CONTROL.DAT")[9], "2");

  std::string after = b.HeaderRecord(1, 2);
  EXPECT_EQ(static_cast<uint8_t>(after[119]), StatusReceived);
  // Putting the old status byte back lets one comparison cover the rest of the record.
  after[119] = before[119];
  EXPECT_EQ(after, before) << "only the status byte is written";
  EXPECT_EQ(b.HeaderRecord(1, 3)[119], 0) << "mail to ALL is not marked received";

  // Asked for, the caller's own message comes too.
  DownloadBoard again;
  again.board.AddConference(1, "General").AddMessage("John Doe", "All", "Mine").Lines = {"mine"};
  again.Ready();
  again.Join(1);
  again.ctx.control.SendOwnReplies = true;
  ASSERT_EQ(BuildPacket(again.ctx).Result, BuildResult::Ready);
  EXPECT_EQ(again.PacketLines("CONTROL.DAT")[9], "1");
}

// These messages are not addressed to the caller, yet a sysop's download marks them. The mark is
// StatusSysopRead by itself, without StatusReceived, which belongs to mail the addressee has
// fetched.
TEST(PacketBuilder, SysopMarksEveryMessageTaken) {
  DownloadBoard b;
  AddMessages(b.board.AddConference(1, "General"), 2);
  b.Ready();
  b.Join(1);
  b.ctx.board.IsSysop = true;
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  EXPECT_EQ(static_cast<uint8_t>(b.HeaderRecord(1, 1)[119]), StatusSysopRead);
  EXPECT_EQ(static_cast<uint8_t>(b.HeaderRecord(1, 2)[119]), StatusSysopRead);
}

// The limit is tested before a message is begun, not while it is written, so the packet may run
// over by part of one message but does not hold a cut one.
TEST(PacketBuilder, SpaceLimitIsHalfTheFreeSpace) {
  DownloadBoard b;
  auto& c = b.board.AddConference(1, "General");
  // 80 text blocks and a header block a message.
  for (int i = 0; i < 40; ++i)
    c.AddMessage("Ann Lee", "All", "Big").Lines = std::vector<std::string>(40, std::string(255, 'x'));
  b.Ready();
  b.Join(1);
  // A fixed 600 K makes the result independent of the real disk. Half of it, 300 K or 2400 blocks,
  // is less than the caller's 512 K and so becomes the limit. Thirty messages make 1 + 81 * 30 =
  // 2431 blocks, the first total above it.
  b.ctx.download.FreeDiskBytes = [] { return uint64_t{600} * 1024; };
  b.ctx.control.MaxPacketK = 512;

  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  EXPECT_TRUE(Contains(b.shown, "Disk space allocated for messages file: 300 K Bytes"));
  // After 29 messages MESSAGES.DAT holds 2350 blocks (293 K); the 30th
  // crosses 300 K and is completed; no 31st is started.
  EXPECT_EQ(b.Packet("MESSAGES.DAT").size(), size_t{1 + 81 * 30} * 128);
  EXPECT_EQ(b.ctx.conferences.Entries[0].NewLastRead, 30);
  EXPECT_TRUE(Contains(b.shown, "Maximum packet size reached"));

  // The caller's own maximum when it is the smaller one.
  DownloadBoard small;
  auto& s = small.board.AddConference(1, "General");
  for (int i = 0; i < 4; ++i)
    s.AddMessage("Ann Lee", "All", "Big").Lines = std::vector<std::string>(40, std::string(255, 'x'));
  small.Ready();
  small.Join(1);
  // 10 K is 80 blocks. The leading block and the first message make 82, so the first message is
  // completed and the second is not started.
  small.ctx.control.MaxPacketK = 10;
  ASSERT_EQ(BuildPacket(small.ctx).Result, BuildResult::Ready);
  EXPECT_EQ(small.ctx.conferences.Entries[0].NewLastRead, 1);
}

// The pointer already stands at the last message, 2, so there is nothing to scan. MESSAGES.DAT is
// created before this is known and stays in the work directory, unlike after an abort, which
// leaves the directory empty.
TEST(PacketBuilder, NoMessagesAndNoDummyPacket) {
  DownloadBoard b;
  AddMessages(b.board.AddConference(1, "General"), 2);
  b.Ready();
  b.Join(1, 2);
  EXPECT_EQ(BuildPacket(b.ctx).Result, BuildResult::NothingToSend);
  EXPECT_TRUE(Contains(b.shown, "SORRY: No new messages are available for downloading at this time."));
  EXPECT_FALSE(Contains(b.shown, "dummy"));
  EXPECT_FALSE(Contains(b.shown, "  Num Net/Conference")) << "no conference was scanned";
  EXPECT_EQ(b.WorkFiles(), std::vector<std::string>{"MESSAGES.DAT"});
}

// The same board as in the test before, but with ZeroPacket set the build goes on to Ready.
// MESSAGES.DAT is then the leading block alone, and the control and pointer files are written as
// usual, without an index for personal mail.
TEST(PacketBuilder, NoMessagesWithTheDummyPacket) {
  DownloadBoard b;
  AddMessages(b.board.AddConference(1, "General"), 2);
  b.Ready();
  b.Join(1, 2);
  b.ctx.control.ZeroPacket = true;
  // With both scans off the log shows SKP in place of a number, which tells a scan that was not
  // made from one that found 0.
  b.ctx.control.ListNewFiles = false;
  b.ctx.control.NewBulletins = false;
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  EXPECT_TRUE(Contains(b.shown, "       However, at your request, a dummy QWK packet is being sent.\r\n"));
  EXPECT_TRUE(Contains(b.shown, "New files scan skipped"));
  EXPECT_TRUE(Contains(b.shown, "New bulletin scan skipped"));
  EXPECT_EQ(b.Packet("MESSAGES.DAT"), LeadingBlock());
  EXPECT_EQ(b.PacketLines("CONTROL.DAT")[9], "0");
  EXPECT_TRUE(b.Has("DOOR.ID"));
  EXPECT_TRUE(b.Has("NONAME.PTR"));
  EXPECT_FALSE(b.Has("PERSONAL.NDX"));
  EXPECT_TRUE(Contains(b.Log(), "Packet Totals         0     0  Files SKP   Bulletins SKP   [ZIP]"));
}

// Z and H can carry further files with the packet and X cannot. The last case has a fitting
// protocol but the option off, so both conditions are needed. The conference is empty, so the
// tagged files alone decide between Ready and NothingToSend.
TEST(PacketBuilder, TaggedFilesGoWithTheProtocolsThatBatch) {
  struct Case {
    char protocol;
    bool optionOn;
    bool tagged;
  };
  for (Case k : {Case{'Z', true, true}, Case{'H', true, true}, Case{'X', true, false},
                 Case{'Z', false, false}}) {
    DownloadBoard b;
    b.board.AddConference(1, "General");
    b.board.AddFile(b.board.HostDir + "\\GT_TAG.LST", "00001024 C:\\FILES\\A.ZIP\r\n");
    b.Ready();
    b.Join(1);
    b.ctx.control.Protocol = k.protocol;
    b.ctx.session.Opt.TaggedFiles = k.optionOn;
    const PacketBuild build = BuildPacket(b.ctx);
    const BuildResult r = build.Result;
    EXPECT_EQ(build.TaggedFiles, k.tagged) << k.protocol;
    EXPECT_EQ(Contains(b.shown, "The files you tagged will be appended to this packet"), k.tagged);
    // With tagged files an empty packet is still sent.
    EXPECT_EQ(r, k.tagged ? BuildResult::Ready : BuildResult::NothingToSend) << k.protocol;
  }
}

TEST(PacketBuilder, KeyInTheSecondConferenceAbortsAndKeepsEveryPointer) {
  DownloadBoard b;
  AddMessages(b.board.AddConference(1, "First"), 3);
  // Addressed to the caller, so a message that was taken would be marked received. An unchanged
  // header record then proves that the scan stopped before the marking.
  AddMessages(b.board.AddConference(2, "Second"), 3, "John Doe");
  b.Ready();
  b.Join(1);
  b.Join(2);
  b.ctx.conferences.Entries[1].NewLastRead = 1;  // as a reset left it
  std::string second = b.HeaderRecord(2, 1);
  // The caller presses space once the second conference is on the screen.
  auto sink = b.ctx.terminal.TranscriptSink;
  // The wrapper calls the old sink first, so the shown text is still collected, and then types the
  // key as soon as the second conference's row appears. The old sink is captured by value because
  // this assignment replaces the one in the terminal.
  b.ctx.terminal.TranscriptSink = [&b, sink](std::string_view s) {
    sink(s);
    if (s.find("LO/Second") != std::string_view::npos) b.Type(" ");
  };

  EXPECT_EQ(BuildPacket(b.ctx).Result, BuildResult::Aborted);
  EXPECT_TRUE(Contains(b.shown, "Download procedure aborted by user"));
  EXPECT_TRUE(b.WorkFiles().empty());
  auto& e = b.ctx.conferences.Entries;
  EXPECT_EQ(e[0].LastRead, 0);
  EXPECT_EQ(e[0].NewLastRead, 0) << "the first conference was done, but nothing is kept";
  // The abort puts back the value from before the build, which is 1 here and not 0. Resetting it
  // to 0 or to LastRead would lose the caller's earlier pointer reset.
  EXPECT_EQ(e[1].NewLastRead, 1);
  EXPECT_EQ(b.HeaderRecord(2, 1), second) << "the header read with the key is not marked";
}

// The middle message has a header but no text. It goes into the packet as a placeholder with the
// CORRUPTED notice and counts as a message, hence the 3 in CONTROL.DAT.
TEST(PacketBuilder, ScanGoesOnAfterAMissingText) {
  DownloadBoard b;
  auto& c = b.board.AddConference(1, "General");
  AddMessages(c, 1);
  c.AddMessage("Ann Lee", "All", "Lost").WriteText = false;
  AddMessages(c, 1);
  b.Ready();
  b.Join(1);
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  std::string dat = b.Packet("MESSAGES.DAT");
  EXPECT_TRUE(Contains(dat, "CORRUPTED ["));
  EXPECT_TRUE(Contains(dat, "Text 1\xE3")) << "the message after the lost text is found again";
  EXPECT_EQ(b.PacketLines("CONTROL.DAT")[9], "3");
}

TEST(PacketBuilder, StrayCtrlZInAHostTextIsACharacter) {
  DownloadBoard b;
  auto& c = b.board.AddConference(1, "General");
  // Ctrl-Z is the DOS end-of-file mark for text, so a reader that honoured it would lose the rest
  // of this message and the one behind it. The packet shows it as "~" instead. The literal is
  // split because the "e" of "end" is a hex digit and would join the escape.
  c.AddMessage("Ann Lee", "All", "First").Lines = {"sub\x1A" "end", "next line"};
  c.AddMessage("Ann Lee", "All", "Second").Lines = {"after"};
  b.Ready();
  b.Join(1);
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  std::string dat = b.Packet("MESSAGES.DAT");
  EXPECT_TRUE(Contains(dat, "sub~end\xE3next line\xE3"));
  EXPECT_TRUE(Contains(dat, "after\xE3")) << "the next message of the same file is found";
  EXPECT_FALSE(Contains(dat, "CORRUPTED ["));
}

// Answers are taken in either case and end with Enter, while Escape alone means the menu. In the
// last case X is no valid answer, so the question waits for the next one, S. The empty key queue
// shows that the answer and its Enter were both read.
TEST(RepeatDownload, Choices) {
  struct Case {
    const char* keys;
    RepeatChoice choice;
  };
  for (Case k : {Case{"S\r", RepeatChoice::Same}, Case{"n\r", RepeatChoice::New},
                 Case{"M\r", RepeatChoice::Menu}, Case{"\x1b", RepeatChoice::Menu},
                 Case{"X\rS\r", RepeatChoice::Same}}) {
    DownloadBoard b;
    b.Type(k.keys);
    EXPECT_EQ(AskRepeatDownload(b.ctx), k.choice) << k.keys;
    EXPECT_TRUE(Contains(b.shown, "You have already downloaded a packet. Download "));
    EXPECT_TRUE(b.ctx.terminal.LocalKeys.empty()) << k.keys;
  }
}

}  // namespace
}  // namespace kavel::test
