// A Blue Wave round trip through a real reader. The built door packs a
// Blue Wave packet in a prepack download run; MultiMail, on a terminal
// under tmux, shows its areas, counts, letters and personal mail; there a
// follow-up, a private letter and a netmail reply are written, one area
// added and one dropped (an editor script stands in for the caller's
// typing), and the reply packet saved; the built door posts it in a
// prepack upload run, once, and changes the joins.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/records/bytes.h"
#include "door/records/message_header.h"
#include "fixtures/lib/bluewave_fixture.h"
#include "fixtures/lib/board_writer.h"
#include "tests/support/multimail.h"
#include "tests/support/shell_command.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;
namespace bw = fixture::bluewave;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

constexpr uint16_t General = 1, Swap = 3, Tech = 5, Netmail = 10;

class MultiMailBlueWave : public MultiMailBoardTest {
 protected:
  MultiMailBlueWave() {
    board.Door.BoardName = "Harbour Light BBS";
    board.Door.SysopName = "Rita Vance";
    board.Door.DefaultNetwork = "FN";
    board.AddUser("Ann Lee");
    board.AddUser("Rita Vance");
    auto& general = *board.FindConference(General);
    general.AddMessage("Ann Lee", "All", "Board rules").Lines = {"Be kind to each other.", "Thanks!"};
    general.AddMessage("Rita Vance", "John Doe", "Modem settings").Lines = {"Try ATZ then AT&F1.",
                                                                             "Tell me if it works."};
    board.AddConference(Swap, "Swap Shop").AddMessage("Ann Lee", "All", "For sale: a 2400 modem").Lines = {
        "Hardly used."};
    board.AddConference(Tech, "Tech Talk").AddMessage("Ann Lee", "All", "Soldering").Lines = {"Use flux."};
    auto& net = board.AddConference(Netmail, "FN Netmail");
    net.NetId = "FN";
    net.Netmail = true;
    net.AddMessage("Ivan Iris", "John Doe", "Netmail for you").Lines = {"Hello over the net.", "---",
                                                                       ".ORIGIN: 123/456 Far Away BBS"};
    board.Nodelist.push_back({123, 456, "Far Away BBS", "Harbour", "Ivan Iris", ""});
    board.FindUser("John Doe")->NetmailCredits = 5;
    for (uint16_t n : {General, Swap, Netmail}) board.AddJoin(n, "John Doe");
    fixture::DoorUser caller;
    caller.Name = "JOHN DOE";
    board.DoorUsers.push_back(caller);
  }

  std::string Ctl(uint16_t conference) { return ReadFile(board.Native(board.FindConference(conference)->Dir + "\\MESSAGE.CTL")); }
};

TEST_F(MultiMailBlueWave, ThePacketReadsAndTheRepliesPostOnce) {
  if (!HaveProgram("mm") || !HaveProgram("tmux") || !HaveProgram("unzip")) GTEST_SKIP() << "MultiMail, tmux or unzip missing";
  fixture::WriteBoard(board);
  fs::create_directories(board.Native("C:\\QWK"));

  std::string shown = RunDoor({".", "D:", "/PD:John", "Doe", "C:\\QWK", "BW"});
  std::string packet;
  for (const auto& e : fs::directory_iterator(board.Native("C:\\QWK")))
    if (e.path().filename().string().starts_with("HARBOUR.")) packet = e.path().filename().string();
  ASSERT_FALSE(packet.empty()) << shown;
  EXPECT_TRUE(Has(shown, "Writing File: C:\\QWK\\" + packet)) << shown;
  EXPECT_TRUE(Has(shown, "Compressing Blue Wave packet...")) << shown;
  fs::copy_file(board.Native("C:\\QWK") + "/" + packet, home / packet);

  {
  TmuxSession mm(home.path(), home.path(), reader.Command(packet), 100, 30);
  ASSERT_TRUE(mm.Started());
  ASSERT_TRUE(mm.WaitFor("Swap Shop", 10000)) << mm.Screen();
  // The areas with their counts (total, unread, personal) from the MIX.
  const std::string areas = mm.Screen();
  for (const char* row : {"PERS  Letters addressed to you                                          2       2       2",
                          "1  General                                                           2       2       1",
                          "3  Swap Shop                                                         1       1       .",
                          "10  FN Netmail                                                        1       1       1",
                          "Name: Harbour Light BBS", "Sysop: Rita Vance"})
    EXPECT_TRUE(Has(areas, row)) << row << "\n" << areas;
  EXPECT_FALSE(Has(areas, "Tech Talk")) << "listed, not subscribed\n" << areas;

  // PERS: the two letters to the caller.
  mm.Key("Enter");
  ASSERT_TRUE(mm.WaitFor("Letters addressed to you")) << mm.Screen();
  ASSERT_TRUE(mm.WaitFor("Modem settings")) << mm.Screen();
  EXPECT_TRUE(Has(mm.Screen(), "Netmail for you")) << mm.Screen();
  mm.Key("q");
  ASSERT_TRUE(mm.WaitFor("Subscribed Areas")) << mm.Screen();

  // General's first letter, as the host stored it.
  mm.Key("Down");
  mm.Key("Enter");
  ASSERT_TRUE(mm.WaitFor("Unread in General")) << mm.Screen();
  mm.Key("Enter");
  ASSERT_TRUE(mm.WaitFor("Thanks!")) << mm.Screen();
  const std::string letter = mm.Screen();
  for (const char* field : {"Date: 07 Mar 96  09:05:00", "From: Ann Lee", "To: All", "Subj: Board rules",
                            "\nBe kind to each other.\nThanks!\n"})
    EXPECT_TRUE(Has(letter, field)) << field << "\n" << letter;

  // A follow-up in General.
  ASSERT_TRUE(reader.Reply(mm, "A follow-up to the rules.\n", "Re: Board rules", 'n')) << mm.Screen();

  // A private letter: the answer to the sysop's letter to the caller.
  mm.Key("q");
  ASSERT_TRUE(mm.WaitFor("Unread in General")) << mm.Screen();
  mm.Key("Down");
  mm.Key("Enter");
  ASSERT_TRUE(mm.WaitFor("Subj: Modem settings")) << mm.Screen();
  ASSERT_TRUE(reader.Reply(mm, "Thanks Rita, the settings worked.\n", "Re: Modem settings", 'y')) << mm.Screen();

  // The netmail: its origin from the FTI, and the reply to it.
  mm.Key("q");
  ASSERT_TRUE(mm.WaitFor("Unread in General")) << mm.Screen();
  mm.Key("q");
  ASSERT_TRUE(mm.WaitFor("Subscribed Areas")) << mm.Screen();
  mm.Key("Down");
  mm.Key("Down");
  mm.Key("Enter");
  ASSERT_TRUE(mm.WaitFor("Unread in FN Netmail")) << mm.Screen();
  mm.Key("Enter");
  ASSERT_TRUE(mm.WaitFor("Hello over the net.")) << mm.Screen();
  EXPECT_TRUE(Has(mm.Screen(), "From: Ivan Iris @ 1:123/456")) << mm.Screen();
  // Addressed from the origin; private without asking.
  ASSERT_TRUE(reader.Reply(mm, "Greetings back across the net.\n", "Addr: 1:123/456", 0)) << mm.Screen();

  // Swap Shop dropped, Tech Talk (listed in the INF, not subscribed) added.
  mm.Key("q");
  ASSERT_TRUE(mm.WaitFor("Unread in FN Netmail")) << mm.Screen();
  mm.Key("q");
  ASSERT_TRUE(mm.WaitFor("Subscribed Areas")) << mm.Screen();
  mm.Key("Up");
  mm.Key("u");
  ASSERT_TRUE(mm.WaitFor("-     3  Swap Shop")) << mm.Screen();
  // L goes round all, subscribed and active areas.
  for (int i = 0; i < 3 && !mm.WaitFor("Tech Talk", 1000); ++i) mm.Key("l");
  ASSERT_TRUE(mm.WaitFor("All Areas")) << mm.Screen();
  mm.Key("Home");
  for (int i = 0; i < 5; ++i) mm.Key("Down");  // REPLY, PERS, 1, 2, 3, 5
  mm.Key("s");
  ASSERT_TRUE(mm.WaitGone("      5  Tech Talk")) << mm.Screen();
  ASSERT_TRUE(MultiMailHome::WriteRepAndQuit(mm)) << mm.Screen();
  }

  // What the reader sent: three replies and the new subscription list.
  const std::string reply = FindAnyCase(home / "up", "HARBOUR.NEW");
  ASSERT_FALSE(reply.empty()) << "no reply packet from the reader";
  TempDir unpacked;
  ASSERT_EQ(RunShell("cd " + ShellQuoted(unpacked.path()) + " && unzip -qq -o " + ShellQuoted(reply)).exitCode, 0);
  const std::string upl = ReadFile(FindAnyCase(unpacked.path(), "HARBOUR.UPL"));
  ASSERT_EQ(upl.size(), bw::UplHeaderLen + 3 * bw::UplRecordLen);
  EXPECT_EQ(bw::ReadUplHeader(upl).LoginName, "John Doe");
  struct Sent {
    std::string tag, subject;
    uint16_t attributes;
    uint32_t replyTo;
    uint16_t destNet, destNode;
  };
  const std::vector<Sent> sent = {{"GENERAL", "Re: Board rules", 0x0020, 1, 0, 0},
                                  {"GENERAL", "Re: Modem settings", 0x0022, 2, 0, 0},
                                  {"FN_NETMAIL", "Re: Netmail for you", 0x0032, 1, 123, 456}};
  for (size_t k = 0; k < sent.size(); ++k) {
    const bw::Upl r = bw::ReadUpl(std::string_view(upl).substr(bw::UplHeaderLen + k * bw::UplRecordLen));
    SCOPED_TRACE(sent[k].subject);
    EXPECT_EQ(r.EchoTag, sent[k].tag);
    EXPECT_EQ(r.Subj, sent[k].subject);
    EXPECT_EQ(r.MsgAttr, sent[k].attributes);
    EXPECT_EQ(r.ReplyTo, sent[k].replyTo);
    EXPECT_EQ(r.DestNet, sent[k].destNet);
    EXPECT_EQ(r.DestNode, sent[k].destNode);
  }
  EXPECT_EQ(ReadFile(FindAnyCase(unpacked.path(), "HARBOUR.OLC")),
            bw::MultiMailOlc({"GENERAL", "TECH_TALK", "FN_NETMAIL"}));

  // The sysop drops it into the prepack directory; the door posts it.
  const std::string generalBefore = Ctl(General), netmailBefore = Ctl(Netmail);
  fs::copy_file(reply, board.Native("C:\\QWK") + "/" + fs::path(reply).filename().string());
  shown = RunDoor({".", "D:", "/PU:John", "Doe", "C:\\QWK", "BW"});
  for (const char* refused : {"SORRY", "WARNING", "not from the user online", "identified as a duplicate"})
    EXPECT_FALSE(Has(shown, refused)) << refused << "\n" << shown;
  const std::string log = ReadFile(board.Native(board.HostDir + "\\KAVEL1.LOG"));
  EXPECT_TRUE(Has(log, "[LO/General] To [Ann Lee         ] Subj [Re: Board rules ]")) << log;
  EXPECT_TRUE(Has(log, "[LO/General] To [Rita Vance      ] Subj [Re: Modem settin]")) << log;
  EXPECT_TRUE(Has(log, "[FN/FN Netmail] To [Ivan Iris       ] Subj [Re: Netmail for ]")) << log;

  // General: the follow-up (public, answering 1) and the private letter
  // (answering 2); the netmail to 123/456, private.
  const std::string general = Ctl(General);
  ASSERT_EQ(general.size(), generalBefore.size() + 2 * MessageHeaderSize);
  MessageHeader h;
  DecodeMessageHeader(reinterpret_cast<const uint8_t*>(general.data() + 3 * MessageHeaderSize), h);
  EXPECT_EQ(h.Subject, "Re: Board rules");
  EXPECT_EQ(h.ReplyTo, 1);
  EXPECT_EQ(h.Privacy, PrivacyPublic);
  DecodeMessageHeader(reinterpret_cast<const uint8_t*>(general.data() + 4 * MessageHeaderSize), h);
  EXPECT_EQ(h.To, "Rita Vance");
  EXPECT_EQ(h.ReplyTo, 2);
  EXPECT_EQ(h.Privacy, PrivacyPrivate);
  const std::string netmail = Ctl(Netmail);
  ASSERT_EQ(netmail.size(), netmailBefore.size() + MessageHeaderSize);
  DecodeMessageHeader(reinterpret_cast<const uint8_t*>(netmail.data() + 2 * MessageHeaderSize), h);
  EXPECT_EQ(h.To, "Ivan Iris");
  EXPECT_EQ(h.Net, 123);
  EXPECT_EQ(h.Node, 456);
  EXPECT_EQ(h.Privacy, PrivacyPrivate);

  // The same packet again: nothing is posted twice.
  fs::copy_file(reply, board.Native("C:\\QWK") + "/" + fs::path(reply).filename().string());
  shown = RunDoor({".", "D:", "/PU:John", "Doe", "C:\\QWK", "BW"});
  EXPECT_TRUE(Has(shown, "identified as a duplicate")) << shown;
  EXPECT_EQ(Ctl(General), general);
  EXPECT_EQ(Ctl(Netmail), netmail);

  // The joins as the next packet tells them: Tech Talk subscribed, Swap
  // Shop not.
  fs::remove_all(board.Native("C:\\QWK"));
  fs::create_directories(board.Native("C:\\QWK"));
  shown = RunDoor({".", "D:", "/PD:John", "Doe", "C:\\QWK", "BW"});
  std::string next;
  for (const auto& e : fs::directory_iterator(board.Native("C:\\QWK"))) next = e.path().string();
  ASSERT_FALSE(next.empty()) << shown;
  EXPECT_NE(fs::path(next).filename().string(), packet) << "the day's next digit";
  TempDir again;
  ASSERT_EQ(RunShell("cd " + ShellQuoted(again.path()) + " && unzip -qq -o " + ShellQuoted(next)).exitCode, 0);
  const bw::MailPacket p = bw::ReadMailPacket(ReadFile(again / "HARBOUR.INF"), ReadFile(again / "HARBOUR.MIX"),
                                              ReadFile(again / "HARBOUR.FTI"), ReadFile(again / "HARBOUR.DAT"));
  EXPECT_EQ(p.Problem, "");
  std::vector<std::string> subscribed;
  for (const bw::PacketArea& a : p.Areas)
    if (a.Subscribed) subscribed.push_back(a.Info.EchoTag);
  EXPECT_EQ(subscribed, (std::vector<std::string>{"GENERAL", "TECH_TALK", "FN_NETMAIL"}));
}

}  // namespace
}  // namespace kavel::test
