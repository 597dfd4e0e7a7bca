// The packet files around MESSAGES.DAT: DOOR.ID, CONTROL.DAT, the pointer
// file, the net-status flags and the welcome, news and goodbye files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/download/control_dat.h"
#include "door/download/display_files.h"
#include "door/download/door_id.h"
#include "door/download/net_status.h"
#include "door/download/pointer_file.h"
#include "fixtures/lib/host_dates.h"
#include "tests/download/packet_board.h"

namespace kavel::test {
namespace {

// Builds the expected content of a whole file, with CR LF after the last line too. Comparing
// complete files also catches lines that are missing, extra or out of order.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Sets what the file writers list about a conference. The pointers keep their defaults, and the
// tests that need them set them afterwards.
Conference Entry(uint16_t number, std::string name, std::string net, uint8_t state) {
  Conference c;
  c.Number = number;
  c.Name = std::move(name);
  c.NetId = std::move(net);
  c.State = state;
  return c;
}

// The FIDOTAG value is three characters wide, so NO has an extra space before it and YES has none.
// The second call must replace the file, since a file that was added to would hold the lines
// twice.
TEST(DoorId, FixedLinesAndTheFidoTag) {
  PacketBoard b;
  b.Write();
  const std::vector<std::string> head = {
      "DOOR = KAVEL",        "VERSION = 1.9",      "SYSTEM = GT POWER",
      "CONTROLNAME = KAVEL", "CONTROLTYPE = ADD",  "CONTROLTYPE = DROP",
      "CONTROLTYPE = RESET", "CONTROLTYPE = CONFIG", "MIXEDCASE = YES"};
  WriteDoorId(b.ctx);
  std::vector<std::string> expected = head;
  expected.push_back("FIDOTAG =  NO");
  EXPECT_EQ(b.Packet("DOOR.ID"), Lines(expected));

  b.ctx.session.Opt.FidoTag = true;
  WriteDoorId(b.ctx);
  expected.back() = "FIDOTAG = YES";
  EXPECT_EQ(b.Packet("DOOR.ID"), Lines(expected));
}

// The board is written in the constructor because the packet files go into the work directory,
// which Write creates.
struct ControlDatBoard : PacketBoard {
  ControlDatBoard() {
    Write();
    // A fixed clock makes the date line of Head predictable: month 3 appears as a space and "3",
    // the day as "07", and hour 9 without a zero.
    ctx.terminal.ReadClock = [] { return DateTime{1996, 3, 7, 9, 5, 3}; };
    ctx.config.BoardName = "The Night Owl";
    ctx.config.BoardCity = "Leeds, UK";
    ctx.config.BoardPhone = "44-113-555-0100";
    ctx.config.SysopName = "Ann Lee";
    ctx.config.BoardId = "OWL";
    ctx.session.CallerToName = "JOHN DOE";
  }
  // The ten lines that come before the conference list. The message count is the last of them, at
  // index 9, and is the one line that differs between the calls.
  std::vector<std::string> Head(const std::string& count) const {
    return {"The Night Owl", "Leeds, UK", "44-113-555-0100", "Ann Lee, Sysop", "00000,OWL",
            " 3-07-1996, 9:05:03", "JOHN DOE", "", "0", count};
  }
};

TEST(ControlDat, ListsEveryConferenceAndTheDisplayFilesSent) {
  ControlDatBoard b;
  b.ctx.conferences.Entries = {Entry(0, "Main", "LO", Joined), Entry(7, "Fido Chat", "FN", NotJoined),
                               Entry(300, "Far", "LO", JoinPending)};
  DisplayFiles files;
  files.Welcome = DisplayFileResult::Added;
  files.News = DisplayFileResult::Skipped;
  files.Goodbye = DisplayFileResult::Added;
  WriteControlDat(b.ctx, 42, files);
  std::vector<std::string> expected = b.Head("42");
  // The number before the list is the count of conferences less one, so three conferences give
  // "2". Number and name follow on separate lines. The last three lines are for the welcome, news
  // and goodbye files in that order, and a file that was not sent leaves its line empty, as the
  // skipped news does here.
  for (std::string l : {"2", "0", "Main", "7", "Fido Chat", "300", "Far", "WELCOME", "", "GOODBYE"})
    expected.push_back(l);
  EXPECT_EQ(b.Packet("CONTROL.DAT"), Lines(expected));
}

// A conference waiting to be joined is listed like a joined one. Two of the three remain, so the
// line before the list says "1".
TEST(ControlDat, JoinedOnlyListsJoinedAndPendingConferences) {
  ControlDatBoard b;
  b.ctx.control.JoinedOnlyDat = true;
  b.ctx.conferences.Entries = {Entry(1, "General", "LO", NotJoined), Entry(2, "Chat", "LO", JoinPending),
                               Entry(3, "Files", "LO", Joined)};
  WriteControlDat(b.ctx, 0, DisplayFiles{});
  std::vector<std::string> expected = b.Head("0");
  for (std::string l : {"1", "2", "Chat", "3", "Files", "", "", ""}) expected.push_back(l);
  EXPECT_EQ(b.Packet("CONTROL.DAT"), Lines(expected));

  // With no conference to list, that line stays at "0" and does not go below it. The three display
  // file lines follow at once.
  for (Conference& c : b.ctx.conferences.Entries) c.State = NotJoined;
  WriteControlDat(b.ctx, 0, DisplayFiles{});
  expected = b.Head("0");
  for (std::string l : {"0", "", "", ""}) expected.push_back(l);
  EXPECT_EQ(b.Packet("CONTROL.DAT"), Lines(expected));
}

TEST(PointerFile, MarkerRecordThenEveryConferencesNewPointer) {
  PacketBoard b;
  b.Write();
  b.ctx.config.BoardId = "OWL";
  b.ctx.conferences.Entries = {Entry(1, "General", "LO", Joined), Entry(300, "Far", "LO", NotJoined)};
  // LastRead and NewLastRead differ on purpose: the file must hold 10, the pointer after this
  // download, and not 3.
  b.ctx.conferences.Entries[0].LastRead = 3;
  b.ctx.conferences.Entries[0].NewLastRead = 10;
  b.ctx.conferences.Entries[1].NewLastRead = 4000;
  WritePointerFile(b.ctx);
  // Both halves of a record are stored low byte first: 300 is 0x012C and becomes 2C 01, and 4000
  // is 0x0FA0 and becomes A0 0F. The unjoined conference is in the file as well. The length of 12
  // is needed because of the NUL bytes.
  EXPECT_EQ(b.Packet("OWL.PTR"), std::string("\x00\x20\x00\x20"
                                             "\x01\x00\x0A\x00"
                                             "\x2C\x01\xA0\x0F",
                                             12));
}

// A conference is flagged by its network, not by whether the caller joined it: conference 5 in FN
// is flagged though unjoined, while 1 and 200 in LO are not.
TEST(NetStatus, FlagBlocksAfterTheMessagesAndInNetflags) {
  PacketBoard b;
  b.Write();
  b.ctx.config.NetStatusCaller = true;
  b.ctx.config.NetStatusNets = "FN IN";
  b.ctx.conferences.Entries = {Entry(1, "Local", "LO", Joined), Entry(5, "Fido", "FN", NotJoined),
                               Entry(130, "Intl", "IN", Joined), Entry(200, "More", "LO", Joined)};
  ASSERT_TRUE(NetStatusConfigured(b.ctx));
  CreateMessagesDat(b.ctx, b.packet);
  // Has to come between creating and closing MESSAGES.DAT, because it adds its blocks to the open
  // file behind the messages.
  AddNetStatus(b.ctx, b.packet);
  CloseMessagesDat(b.ctx, b.packet);

  std::string low(128, '\0'), high(128, '\0');
  // One byte per conference number, 128 to a block: conference 5 is byte 5 of the first block, and
  // conference 130 is byte 2 of the second.
  low[5] = 1;
  high[130 - 128] = 1;
  EXPECT_EQ(b.Packet("NETFLAGS.DAT"), low + high);
  // The blocks go into MESSAGES.DAT with the higher conference numbers first, the reverse of their
  // order in NETFLAGS.DAT.
  EXPECT_EQ(b.Packet("MESSAGES.DAT"), LeadingBlock() + high + low);

  b.ctx.config.NetStatusCaller = false;
  EXPECT_FALSE(NetStatusConfigured(b.ctx));
}

struct DisplayBoard : PacketBoard {
  DisplayBoard() {
    // A line that starts with byte 0x06 names a file whose content takes the place of that line.
    // The literal is split after the escape because the "C" of the path is a hex digit.
    board.Files.push_back({"C:\\GT\\GTWELCOM.BBS", "Welcome!\r\n\x06" "C:\\GT\\PART.TXT\r\nBye\r\n", {}});
    board.Files.push_back({"C:\\GT\\PART.TXT", "inserted\r\n", {}});
    // The news file is the one with a date, 8 March 1996 at 12:00, which the news test compares
    // with the caller's last download.
    board.Files.push_back({"C:\\GT\\GTBULLET.BBS", "News\r\n", fixture::Date{1996, 3, 8, 12, 0}});
    board.Files.push_back({"C:\\GT\\GTBYE.BBS", "Goodbye\r\n", {}});
    Write();
    ctx.session.WelcomeFile = "C:\\GT\\GTWELCOM.BBS";
    ctx.session.NewsFile = "C:\\GT\\GTBULLET.BBS";
    ctx.session.GoodbyeFile = "C:\\GT\\GTBYE.BBS";
  }
};

TEST(DisplayFiles, CopiedWithInsertsByTheCallersSettings) {
  DisplayBoard b;
  DisplayFiles f = AddDisplayFiles(b.ctx);
  EXPECT_EQ(f.Welcome, DisplayFileResult::Added);
  EXPECT_EQ(f.Goodbye, DisplayFileResult::Added);
  EXPECT_EQ(b.Packet("WELCOME"), "Welcome!\r\ninserted\r\nBye\r\n");
  EXPECT_EQ(b.Packet("GOODBYE"), "Goodbye\r\n");

  // The copies from the first call must go, or the checks below that no file was made would find
  // them. A setting that is off reports Skipped, and a source that does not exist reports
  // NotFound.
  ASSERT_EQ(dos::DeleteFile(PacketFilePath(b.ctx, "WELCOME")), dos::Ok);
  ASSERT_EQ(dos::DeleteFile(PacketFilePath(b.ctx, "GOODBYE")), dos::Ok);
  b.ctx.control.SendWelcome = false;
  b.ctx.session.GoodbyeFile = "C:\\GT\\NONE.BBS";
  f = AddDisplayFiles(b.ctx);
  EXPECT_EQ(f.Welcome, DisplayFileResult::Skipped);
  EXPECT_EQ(f.Goodbye, DisplayFileResult::NotFound);
  EXPECT_FALSE(b.Has("WELCOME"));
  EXPECT_FALSE(b.Has("GOODBYE"));
  EXPECT_EQ(DisplayFileResultText(f.Goodbye), " not found");
}

// In mode 1 the news goes out whatever its date, unless the option turns that setting into never.
// In mode 0 the file's date decides: written at 12:00, it is sent after a last download at 11:00
// and not after one at 13:00. The forced option wins over both.
TEST(DisplayFiles, NewsByOptionSettingAndDate) {
  struct Case {
    const char* name;
    bool forced, onMeansNever;
    uint8_t mode;
    fixture::Date lastDownload;
    DisplayFileResult result;
  } cases[] = {
      {"always", false, false, 1, {1996, 3, 9}, DisplayFileResult::Added},
      {"never", false, true, 1, {1996, 3, 1}, DisplayFileResult::Skipped},
      {"forced over never", true, true, 1, {1996, 3, 9}, DisplayFileResult::Added},
      {"updated since", false, false, 0, {1996, 3, 8, 11, 0}, DisplayFileResult::Added},
      {"not updated", false, false, 0, {1996, 3, 8, 13, 0}, DisplayFileResult::Skipped},
      {"forced not updated", true, false, 0, {1996, 3, 9}, DisplayFileResult::Added},
  };
  // The cases share one board, so each of them first deletes the NEWS file that an earlier one may
  // have made. Otherwise a skipped case would still find it.
  DisplayBoard b;
  for (const Case& c : cases) {
    (void)dos::DeleteFile(PacketFilePath(b.ctx, "NEWS"));  // the case before may have left none
    b.ctx.session.Opt.NewsForced = c.forced;
    b.ctx.session.Opt.NewsOnMeansNever = c.onMeansNever;
    b.ctx.control.NewsMode = c.mode;
    b.ctx.control.LastDownload = fixture::DosStamp(c.lastDownload);
    EXPECT_EQ(AddDisplayFiles(b.ctx).News, c.result) << c.name;
    EXPECT_EQ(b.Has("NEWS"), c.result == DisplayFileResult::Added) << c.name;
  }
}

}  // namespace
}  // namespace kavel::test
