// A QWKE board and MultiMail, under tmux: the reader takes the packet as
// QWKE and shows a 30-character From and Subject whole; a letter written
// there with a 30-character subject is posted with all of it; conferences
// dropped and added in the reader's area list are unjoined and joined when
// the built door reads the reply packet in a prepack upload.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/lib/board.h"
#include "fixtures/lib/board_writer.h"
#include "fixtures/lib/presets.h"
#include "tests/support/multimail.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;

const std::string LongName = "Bartholomew Featherstonehaughs";   // 30
const std::string LongSubject = "Agenda of the autumn swap meet";  // 30
const std::string MySubject = "Swap meet starts at noon sharp";    // 30

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The lines of a CR LF text file inside a QWK packet.
std::string PacketFile(const std::string& qwk, const std::string& name) {
  return RunShell("unzip -p " + ShellQuoted(qwk) + " " + name).out;
}

class MultiMailQwke : public MultiMailBoardTest {
 protected:
  MultiMailQwke() {
    board.Door.Lines.push_back("QE=YES");
    board.AddUser("Ann Lee");
    board.FindConference(1)->AddMessage("Ann Lee", "All", "Board rules").Lines = {"Be kind."};
    board.AddConference(3, "Swap Shop").AddMessage(LongName, "All", LongSubject).Lines = {
        "Tables are free this year."};
    board.AddConference(6, "Trading Post").AddMessage("Ann Lee", "All", "Wanted").Lines = {"A modem."};
    board.AddJoin(1, "John Doe");
    board.AddJoin(3, "John Doe");
    fixture::DoorUser caller;
    caller.Name = "JOHN DOE";
    board.DoorUsers.push_back(caller);
  }

  std::string Packet() { return board.Native("C:\\QWK\\HARBOUR.QWK"); }

};

TEST_F(MultiMailQwke, LongFieldsAndSubscriptionsRoundTrip) {
  if (!HaveProgram("mm") || !HaveProgram("tmux") || !HaveProgram("unzip")) GTEST_SKIP() << "MultiMail, tmux or unzip missing";
  fixture::WriteBoard(board);
  fs::create_directories(board.Native("C:\\QWK"));
  std::string shown = RunDoor({".", "D:", "/PD:John", "Doe", "C:\\QWK"});
  ASSERT_TRUE(fs::exists(Packet())) << shown;
  EXPECT_EQ(PacketFile(Packet(), "TOREADER.EXT"), "AREA 1 a\r\nAREA 2\r\nAREA 3 a\r\nAREA 6\r\n");
  fs::copy_file(Packet(), home / "HARBOUR.QWK");

  {
    TmuxSession mm(home.path(), home.path(), reader.Command("HARBOUR.QWK"));
    ASSERT_TRUE(mm.Started());
    ASSERT_TRUE(mm.WaitFor("Swap Shop", 10000)) << mm.Screen();
    EXPECT_TRUE(mm.WaitFor("Type: QWKE")) << mm.Screen();

    // REPLY, General, Swap Shop (no letter is to the caller, so no PERS):
    // the long letter, whole.
    mm.Key("Home");
    mm.Key("Down");
    mm.Key("Down");
    mm.Key("Enter");
    ASSERT_TRUE(mm.WaitFor("Unread in Swap Shop")) << mm.Screen();
    mm.Key("Enter");
    ASSERT_TRUE(mm.WaitFor("Tables are free this year.")) << mm.Screen();
    const std::string letter = mm.Screen();
    EXPECT_TRUE(Has(letter, "From: BARTHOLOMEW FEATHERSTONEHAUGHS")) << letter;
    EXPECT_TRUE(Has(letter, "Subj: " + LongSubject)) << letter;
    EXPECT_FALSE(Has(letter, "Subject: ")) << "the lines are read, not shown\n" << letter;

    // A new letter in Swap Shop with a 30-character subject.
    mm.Key("q");
    ASSERT_TRUE(mm.WaitFor("Unread in Swap Shop")) << mm.Screen();
    mm.Key("q");
    ASSERT_TRUE(mm.WaitFor("Letters written by you")) << mm.Screen();
    reader.NextLetter("Bring your own table.\n");
    mm.Key("e");
    ASSERT_TRUE(mm.WaitFor("To: All")) << mm.Screen();
    mm.Type(MySubject);
    mm.Key("Enter");
    ASSERT_TRUE(mm.WaitFor("Make letter private?")) << mm.Screen();
    mm.Key("n");
    ASSERT_TRUE(reader.LetterWritten(mm)) << mm.Screen();

    // Drop General; in the list of all areas add Trading Post.
    mm.Key("Home");
    mm.Key("Down");
    mm.Key("U");
    mm.Key("L");
    ASSERT_TRUE(mm.WaitFor("All Areas")) << mm.Screen();
    mm.Key("Home");
    for (int i = 0; i < 4; ++i) mm.Key("Down");  // past 1, 2 and 3
    mm.Key("S");
    ASSERT_TRUE(mm.WaitFor("+     6  Trading Post")) << mm.Screen();
    EXPECT_TRUE(Has(mm.Screen(), "-     1  General")) << mm.Screen();

    ASSERT_TRUE(MultiMailHome::WriteRepAndQuit(mm)) << mm.Screen();
  }

  const std::string rep = FindAnyCase(home / "up", "HARBOUR.REP");
  ASSERT_FALSE(rep.empty()) << "no reply packet from the reader";
  // What the reader wrote: the long subject in the text, the changes in
  // TODOOR.EXT.
  EXPECT_TRUE(Has(PacketFile(rep, "HARBOUR.MSG"), "Subject: " + MySubject + "\xE3")) << PacketFile(rep, "HARBOUR.MSG");
  EXPECT_EQ(PacketFile(rep, "TODOOR.EXT"), "AREA 1 D\r\nAREA 6 a\r\n");

  fs::copy_file(rep, board.Native("C:\\QWK") + "/" + fs::path(rep).filename().string());
  fs::remove(Packet());
  shown = RunDoor({".", "D:", "/PU:John", "Doe", "C:\\QWK"});
  EXPECT_FALSE(Has(shown, "SORRY")) << shown;
  EXPECT_TRUE(Has(shown, " Subject: " + MySubject)) << shown;
  EXPECT_TRUE(Has(shown, "Unjoined conference (1) General")) << shown;
  EXPECT_TRUE(Has(shown, "Joined conference (6) Trading Post")) << shown;

  // Posted as the third record of Swap Shop, the whole subject in the
  // host's 31-byte field; the Subject: line is not in the text.
  const std::string ctl = ReadFile(board.Native(board.FindConference(3)->Dir + "\\MESSAGE.CTL"));
  ASSERT_EQ(ctl.size(), 3u * 128);
  std::string subject = MySubject;
  subject.resize(31, '\0');
  EXPECT_EQ(ctl.substr(2 * 128 + 65, 31), subject);
  const std::string texts = ReadFile(board.Native(board.FindConference(3)->Dir + "\\GTMSGS\\00001.MES"));
  EXPECT_TRUE(Has(texts, "Bring your own table.")) << texts;
  EXPECT_FALSE(Has(texts, "Subject:")) << texts;

  // The next packet tells the reader the new subscriptions.
  shown = RunDoor({".", "D:", "/PD:John", "Doe", "C:\\QWK"});
  ASSERT_TRUE(fs::exists(Packet())) << shown;
  EXPECT_EQ(PacketFile(Packet(), "TOREADER.EXT"), "AREA 1\r\nAREA 2\r\nAREA 3 a\r\nAREA 6 a\r\n");
}

TEST_F(MultiMailQwke, SubscriptionsAloneWithoutReplies) {
  if (!HaveProgram("zip") || !HaveProgram("unzip")) GTEST_SKIP() << "zip or unzip missing";
  fixture::WriteBoard(board);
  fs::create_directories(board.Native("C:\\QWK"));
  WriteFile(home / "TODOOR.EXT", "AREA 6 p\r\nAREA 3 D\r\n");
  ASSERT_EQ(std::system(("cd " + ShellQuoted(home.path()) + " && zip -q " +
                         ShellQuoted(board.Native("C:\\QWK") + "/HARBOUR.REP") + " TODOOR.EXT")
                            .c_str()),
            0);
  const std::string shown = RunDoor({".", "D:", "/PU:John", "Doe", "C:\\QWK"});
  EXPECT_FALSE(Has(shown, "contains no")) << shown;
  EXPECT_TRUE(Has(shown, "Joined conference (6) Trading Post")) << shown;
  EXPECT_TRUE(Has(shown, "Unjoined conference (3) Swap Shop")) << shown;
  RunDoor({".", "D:", "/PD:John", "Doe", "C:\\QWK"});
  EXPECT_EQ(PacketFile(Packet(), "TOREADER.EXT"), "AREA 1 a\r\nAREA 2\r\nAREA 3\r\nAREA 6 p\r\n");
}

}  // namespace
}  // namespace kavel::test
