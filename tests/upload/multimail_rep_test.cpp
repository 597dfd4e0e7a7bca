// Replies written by a real offline reader. The built door packs a QWK
// packet in a prepack download run; MultiMail, on a terminal under tmux,
// answers a message privately and starts a new one in another conference
// (an editor script stands in for the caller's typing) and saves its reply
// packet; the built door then posts that REP in a prepack upload run. The
// host's MESSAGE.CTL records and message texts are read back byte by byte.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/data/control_file.h"
#include "door/records/bytes.h"
#include "fixtures/lib/board.h"
#include "fixtures/lib/board_writer.h"
#include "fixtures/lib/presets.h"
#include "tests/support/multimail.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string Stripped(const std::string& s) {
  std::string t = Trimmed(s);
  return t.substr(std::min(t.find_first_not_of(' '), t.size()));
}

// One reply of a QWK reply file as the reader wrote it.
struct WrittenReply {
  std::string header;               // the 128-byte header block
  std::vector<std::string> lines;  // text lines, split at E3h

  // Without the padding: MultiMail writes the conference number after a
  // space.
  std::string Field(size_t offset, size_t width) const { return Stripped(header.substr(offset, width)); }
};

std::vector<WrittenReply> RepliesOf(const std::string& msg) {
  std::vector<WrittenReply> out;
  for (size_t at = 128; at + 128 <= msg.size();) {
    WrittenReply r;
    r.header = msg.substr(at, 128);
    const int blocks = std::atoi(r.Field(116, 6).c_str());
    if (blocks < 1 || at + size_t(blocks) * 128 > msg.size()) break;
    std::string text = msg.substr(at + 128, size_t(blocks - 1) * 128);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    for (size_t from = 0; from < text.size();) {
      size_t end = text.find('\xE3', from);
      if (end == std::string::npos) end = text.size();
      r.lines.push_back(text.substr(from, end - from));
      from = end + 1;
    }
    out.push_back(r);
    at += size_t(blocks) * 128;
  }
  return out;
}

// The lines of message `number` in a conference's GTMSGS text file: the
// lines after its marker, up to the next marker or the end of the file.
std::vector<std::string> HostText(const fixture::Board& board, const fixture::Conference& c, int number) {
  char file[16];
  std::snprintf(file, sizeof file, "%05d.MES", (number + 9) / 10);
  std::string text = ReadFile(board.Native(c.Dir + "\\GTMSGS\\" + file));
  const std::string marker = "\x18SOM" + std::to_string((number - 1) % 10);
  std::vector<std::string> lines;
  bool in = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 2;
    if (!line.empty() && line[0] == '\x18') {
      if (in) break;
      in = line == marker;
      continue;
    }
    if (in) lines.push_back(line);
  }
  return lines;
}

// A QWK date, month-day-year, as the host stores it: leading zero of the
// month as a space.
std::string HostDateOf(std::string qwk) {
  if (qwk[0] == '0') qwk[0] = ' ';
  return qwk;
}
std::string HostTimeOf(std::string qwk) {
  if (qwk[0] == '0') qwk[0] = ' ';
  return qwk;
}
int WeekdayOf(const std::string& qwk) {
  using namespace std::chrono;
  const int yy = std::atoi(qwk.substr(6, 2).c_str());
  year_month_day d{year(yy < 80 ? 2000 + yy : 1900 + yy), month(unsigned(std::atoi(qwk.substr(0, 2).c_str()))),
                   day(unsigned(std::atoi(qwk.substr(3, 2).c_str())))};
  return int(weekday(sys_days(d)).c_encoding()) + 1;
}

// A host name field: the text, then NULs to the field's width.
std::string NulField(const std::string& text, size_t width) {
  std::string f = text;
  f.resize(width, '\0');
  return f;
}

struct HostRecordField {
  const char* name;
  size_t offset;
  std::string bytes;
};

void ExpectRecord(const std::string& record, const std::vector<HostRecordField>& fields) {
  ASSERT_EQ(record.size(), 128u);
  for (const auto& f : fields)
    EXPECT_EQ(record.substr(f.offset, f.bytes.size()), f.bytes) << f.name << " at " << f.offset;
}

std::string Word(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// Every field of a header the door posted for the caller, whose QWK header
// block gave its date and time.
struct PostedHeader {
  uint16_t number;
  std::string to, subject;
  std::string qwkDate, qwkTime;
  char privacy;
  uint16_t replyTo;
};

void ExpectPostedHeader(const std::string& record, const PostedHeader& h) {
  ExpectRecord(record, {{"Deleted", 0, std::string(1, '\0')},
                        {"Number", 1, Word(h.number)},
                        {"From", 3, NulField("John Doe", 31)},
                        {"To", 34, NulField(h.to, 31)},
                        {"Subject", 65, NulField(h.subject, 31)},
                        {"Date", 96, NulField(HostDateOf(h.qwkDate), 9)},
                        {"Net", 105, Word(0)},
                        {"Time", 107, NulField(HostTimeOf(h.qwkTime), 6)},
                        {"DayOfWeek", 113, std::string(1, char(WeekdayOf(h.qwkDate)))},
                        {"unused", 114, Word(0)},
                        {"Node", 116, Word(0)},
                        {"Privacy", 118, std::string(1, h.privacy)},
                        {"Status", 119, std::string(1, '\0')},
                        {"Replies", 120, std::string(6, '\0')},
                        {"ReplyTo", 126, Word(h.replyTo)}});
}

class MultiMailRep : public MultiMailBoardTest {
 protected:
  MultiMailRep() {
    board.Door.BoardName = "Harbour Light BBS";
    board.Door.SysopName = "Rita Vance";
    board.AddUser("Ann Lee");
    auto& general = *board.FindConference(1);
    general.AddMessage("Ann Lee", "All", "Board rules").Lines = {"Be kind to each other."};
    general.AddMessage("Rita Vance", "John Doe", "Modem settings").Lines = {"Try ATZ then AT&F1.",
                                                                             "Tell me if it works."};
    auto& swap = board.AddConference(3, "Swap Shop");
    swap.AddMessage("Ann Lee", "All", "For sale: a 2400 modem").Lines = {"Hardly used."};
    board.AddJoin(1, "John Doe");
    board.AddJoin(3, "John Doe");
    fixture::DoorUser caller;
    caller.Name = "JOHN DOE";
    board.DoorUsers.push_back(caller);
  }


};

TEST_F(MultiMailRep, RepliesWrittenInMultiMailArePostedByAPrepackUpload) {
  if (!HaveProgram("mm") || !HaveProgram("tmux") || !HaveProgram("unzip")) GTEST_SKIP() << "MultiMail, tmux or unzip missing";
  fixture::WriteBoard(board);
  fs::create_directories(board.Native("C:\\QWK"));
  const fixture::User& caller = *board.FindUser("John Doe");

  // The packet, as the sysop builds it for the caller.
  std::string shown = RunDoor({".", "D:", "/PD:John", "Doe", "C:\\QWK"});
  const std::string qwk = board.Native("C:\\QWK\\HARBOUR.QWK");
  ASSERT_TRUE(fs::exists(qwk)) << shown;
  fs::copy_file(qwk, home / "HARBOUR.QWK");

  {
    TmuxSession mm(home.path(), home.path(), reader.Command("HARBOUR.QWK"));
    ASSERT_TRUE(mm.Started());
    ASSERT_TRUE(mm.WaitFor("Swap Shop", 10000)) << mm.Screen();

    // REPLY, PERS, General: the letters of General, by subject.
    mm.Key("Home");
    mm.Key("Down");
    mm.Key("Down");
    mm.Key("Enter");
    ASSERT_TRUE(mm.WaitFor("Unread in General")) << mm.Screen();
    mm.Key("Down");
    mm.Key("Enter");
    ASSERT_TRUE(mm.WaitFor("Subj: Modem settings")) << mm.Screen();

    // A private reply, in the letter's own area.
    reader.NextLetter("Thanks Rita, the settings worked.\nSecond line of my reply.\n");
    mm.Key("r");
    ASSERT_TRUE(mm.WaitFor("Reply goes to area:")) << mm.Screen();
    mm.Key("Enter");  // the letter's own area, offered first
    ASSERT_TRUE(mm.WaitFor("Re: Modem settings")) << mm.Screen();
    mm.Key("Enter");
    ASSERT_TRUE(mm.WaitFor("Make letter private?")) << mm.Screen();
    mm.Key("y");
    ASSERT_TRUE(reader.LetterWritten(mm)) << mm.Screen();

    // A new public letter to All in Swap Shop.
    mm.Key("q");
    ASSERT_TRUE(mm.WaitFor("Unread in General")) << mm.Screen();
    mm.Key("q");
    ASSERT_TRUE(mm.WaitFor("Letters written by you")) << mm.Screen();
    mm.Key("Home");
    for (int i = 0; i < 3; ++i) mm.Key("Down");
    mm.Key("Enter");
    ASSERT_TRUE(mm.WaitFor("Unread in Swap Shop")) << mm.Screen();
    reader.NextLetter("A new topic for the swap shop.\n\tTabbed line.\n");
    mm.Key("e");
    ASSERT_TRUE(mm.WaitFor("To: All")) << mm.Screen();
    mm.Type("Swap meet on Saturday");
    mm.Key("Enter");
    ASSERT_TRUE(mm.WaitFor("Make letter private?")) << mm.Screen();
    mm.Key("n");
    ASSERT_TRUE(reader.LetterWritten(mm)) << mm.Screen();

    // The reply packet, made from the area list, then out of the reader.
    mm.Key("q");
    ASSERT_TRUE(mm.WaitFor("Letters written by you")) << mm.Screen();
    ASSERT_TRUE(MultiMailHome::WriteRepAndQuit(mm)) << mm.Screen();
  }

  const std::string rep = FindAnyCase(home / "up", "HARBOUR.REP");
  ASSERT_FALSE(rep.empty()) << "no reply packet from the reader";
  ASSERT_EQ(std::system(("cd " + ShellQuoted(home.path()) + " && unzip -qq -o " + ShellQuoted(rep)).c_str()), 0);
  const std::string msgPath = FindAnyCase(home.path(), "HARBOUR.MSG");
  ASSERT_FALSE(msgPath.empty());
  const std::string msg = ReadFile(msgPath);
  ASSERT_EQ(Trimmed(msg.substr(0, 128)), "HARBOUR");
  const std::vector<WrittenReply> written = RepliesOf(msg);
  ASSERT_EQ(written.size(), 2u) << msg;
  const WrittenReply& answer = written[0];
  const WrittenReply& topic = written[1];
  // What the reader made of the keys: the reply to message 2 of conference
  // 1, private; the new letter in conference 3, public.
  ASSERT_EQ(answer.Field(1, 7), "1");
  ASSERT_EQ(answer.Field(108, 8), "2");
  ASSERT_EQ(answer.header[0], '*');
  ASSERT_EQ(topic.Field(1, 7), "3");
  ASSERT_EQ(topic.header[0], ' ');
  ASSERT_GE(answer.lines.size(), 2u);
  ASSERT_EQ(answer.lines[0], "Thanks Rita, the settings worked.");
  ASSERT_GE(topic.lines.size(), 2u);
  ASSERT_EQ(topic.lines[1], "\tTabbed line.");

  // The sysop drops the reader's file, named as the reader named it, into
  // the prepack directory.
  fs::copy_file(rep, board.Native("C:\\QWK") + "/" + fs::path(rep).filename().string());
  const std::string generalBefore = ReadFile(board.Native(board.FindConference(1)->Dir + "\\MESSAGE.CTL"));
  ASSERT_EQ(generalBefore.size(), 3u * 128);
  shown = RunDoor({".", "D:", "/PU:John", "Doe", "C:\\QWK"});
  for (const char* refused : {"SORRY", "WARNING", "not from the user online", "identified as a duplicate", "Invalid reference", "Cannot post"})
    EXPECT_FALSE(Has(shown, refused)) << refused << "\n" << shown;
  EXPECT_TRUE(Has(shown, "Linking reply chain... Reference: ")) << shown;
  const std::string log = ReadFile(board.Native(board.HostDir + "\\KAVEL1.LOG"));
  EXPECT_TRUE(Has(log, "Received " + std::to_string(fs::file_size(rep)) + " bytes of [HARBOUR.REP]")) << log;
  EXPECT_TRUE(Has(log, "[LO/General] To [Rita Vance      ] Subj [Re: Modem settin]")) << log;
  EXPECT_TRUE(Has(log, "[LO/Swap Shop] To [All             ] Subj [Swap meet on Sat]")) << log;

  const std::string rep1 = ";rep:" + std::to_string(caller.Stamp) + ",0";
  const std::string tagline = " \xFE KAVEL 1.9 ";

  // The reply: message 3 of General, after the control record and two
  // messages.
  {
    const fixture::Conference& general = *board.FindConference(1);
    const std::string ctl = ReadFile(board.Native(general.Dir + "\\MESSAGE.CTL"));
    ASSERT_EQ(ctl.size(), 4u * 128) << "one record added";
    ExpectPostedHeader(ctl.substr(3 * 128, 128),
                       {3, "Rita Vance", "Re: Modem settings", answer.header.substr(8, 8),
                        answer.header.substr(16, 5), '\1', 2});
    // The answered message links to the reply in its first reply slot;
    // nothing else of the old records changes.
    std::string linked = generalBefore;
    linked.replace(2 * 128 + 120, 2, Word(3));
    EXPECT_EQ(ctl.substr(0, 3 * 128), linked);

    // The text: the hidden ;rep: line, the reader's lines as written, and
    // the door's tag line. MultiMail signs with "--- MultiMail/Linux ...",
    // but to the host a tear line is "---" alone (or "___ ", " \xFE "), so
    // the door still puts its own "---" before the tag line.
    std::vector<std::string> expected{rep1};
    expected.insert(expected.end(), answer.lines.begin(), answer.lines.end());
    while (expected.size() > 1 && expected.back().empty()) expected.pop_back();
    expected.push_back("---");
    expected.push_back(tagline);
    EXPECT_EQ(HostText(board, general, 3), expected);
    // The earlier messages' texts are untouched.
    EXPECT_EQ(HostText(board, general, 2), (std::vector<std::string>{"Try ATZ then AT&F1.", "Tell me if it works."}));
  }

  // The new letter: message 2 of Swap Shop, public, no reference.
  {
    const fixture::Conference& swap = *board.FindConference(3);
    const std::string ctl = ReadFile(board.Native(swap.Dir + "\\MESSAGE.CTL"));
    ASSERT_EQ(ctl.size(), 3u * 128) << "one record added";
    ExpectPostedHeader(ctl.substr(2 * 128, 128),
                       {2, "All", "Swap meet on Saturday", topic.header.substr(8, 8),
                        topic.header.substr(16, 5), '\0', 0});
    EXPECT_EQ(ctl.substr(128 + 120, 6), std::string(6, '\0')) << "no reply link without a reference";

    std::vector<std::string> expected{rep1, "A new topic for the swap shop.", "        Tabbed line."};
    expected.insert(expected.end(), topic.lines.begin() + 2, topic.lines.end());
    while (expected.size() > 1 && expected.back().empty()) expected.pop_back();
    expected.push_back("---");
    expected.push_back(tagline);
    EXPECT_EQ(HostText(board, swap, 2), expected);
  }

  // Two replies counted in the caller's control record.
  const std::string control = ReadFile(board.Native(board.SharedDir() + "\\KAVEL.CTL"));
  ASSERT_GE(control.size(), 2u * ControlRecordSize);
  ControlRecord record;
  DecodeControlRecord(reinterpret_cast<const uint8_t*>(control.data() + ControlRecordSize), record);
  EXPECT_EQ(record.UserName, "JOHN DOE");
  EXPECT_EQ(record.MsgsUploaded, 2);

  // The same packet sent again (the run renamed the first): both letters
  // are known by the fields the door stored from the reader's header, and
  // nothing is added.
  const std::string generalAfter = ReadFile(board.Native(board.FindConference(1)->Dir + "\\MESSAGE.CTL"));
  const std::string swapAfter = ReadFile(board.Native(board.FindConference(3)->Dir + "\\MESSAGE.CTL"));
  fs::copy_file(rep, board.Native("C:\\QWK") + "/" + fs::path(rep).filename().string());
  shown = RunDoor({".", "D:", "/PU:John", "Doe", "C:\\QWK"});
  const std::string duplicate = "Message not posted as it has been identified as a duplicate";
  const size_t first = shown.find(duplicate);
  ASSERT_NE(first, std::string::npos) << shown;
  EXPECT_NE(shown.find(duplicate, first + 1), std::string::npos) << shown;
  EXPECT_EQ(ReadFile(board.Native(board.FindConference(1)->Dir + "\\MESSAGE.CTL")), generalAfter);
  EXPECT_EQ(ReadFile(board.Native(board.FindConference(3)->Dir + "\\MESSAGE.CTL")), swapAfter);
}

}  // namespace
}  // namespace kavel::test
