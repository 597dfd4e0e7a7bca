// Blue Wave uploads end to end: a .NEW packet zipped from the fixture's
// files is copied from the upload directory, expanded by the stand-in and
// posted, in a /PU run and through the menu's U in a local logon; a packet
// read whole is set aside and posts nothing twice when it comes again; a
// torn archive or one that would fill the work drive posts nothing and
// stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/core/fatal_error.h"
#include "door/data/packet_format_file.h"
#include "door/data/conference_table.h"
#include "door/startup/call_end.h"
#include "door/upload/rep_receive.h"
#include "tests/upload/bluewave_packet.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// What MultiMail sends for two replies and a subscription to Tech.
std::string MultiMailPacket() {
  bw::Upl letter = ReplyRecord("GENERAL", "00001.MSG", "Just for you");
  letter.To = "Ann Lee";
  letter.MsgAttr = 0x0002;
  return MakeZip({{"00000.MSG", "A follow-up.\r\n "},
                  {"00001.MSG", "A private letter.\r\n "},
                  {"NONAME.UPL", bw::UplFile(ReplyHeader(), {ReplyRecord("GENERAL", "00000.MSG", "Re: Harbour lights"), letter})},
                  {"NONAME.OLC", bw::MultiMailOlc({"GENERAL", "SYSOP", "TECH"})}});
}

// A ZIP whose one member says it holds 2 GB and does: a deflate stream of
// zeros, a literal and then copies of 258 bytes, each 13 bits long.
std::string TwoGigabyteZip() {
  constexpr uint64_t Size = 2ull << 30;
  std::string stream;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t value, int width) {  // LSB first
    bits |= value << count;
    count += width;
    while (count >= 8) {
      stream += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  auto code = [&](uint32_t value, int width) {  // Huffman codes go MSB first
    for (int i = width - 1; i >= 0; --i) put((value >> i) & 1, 1);
  };
  put(1, 1);  // the last block
  put(1, 2);  // fixed codes
  code(0x30, 8);  // literal 0
  for (uint64_t done = 1; done + 258 <= Size; done += 258)
    put(0xA3, 13);  // length 258 (11000101, reversed) and distance 1 (00000)
  code(0, 7);  // end of block
  put(0, 7);
  auto le = [](uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  const std::string name = "ZEROS.BIN";
  const uint64_t real = 1 + (Size - 1) / 258 * 258;
  const std::string common = le(20, 2) + le(0, 2) + le(8, 2) + le(0, 4) + le(0, 4) + le(stream.size(), 4) +
                             le(real, 4) + le(name.size(), 2) + le(0, 2);
  const std::string local = "PK\x03\x04" + common + name;
  const std::string central = "PK\x01\x02" + le(20, 2) + common + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) +
                              le(0, 4) + name;
  const uint64_t at = local.size() + stream.size();
  return local + stream + central + "PK\x05\x06" + le(0, 4) + le(1, 2) + le(1, 2) + le(central.size(), 4) +
         le(at, 4) + le(0, 2);
}

class BlueWaveUpload : public SendingTest {
 public:
  BlueWaveUpload() {
    board.Host.UploadDir = "C:\\UPLOADS";
    board.AddConference(3, "Tech");
  }
  std::string Packet() const { return root / "UPLOADS/noname.new"; }
  size_t GeneralMessages() const {
    return ReadFile(board.Native(board.Conferences.front().Dir + "\\MESSAGE.CTL")).size() / 128 - 1;
  }
  // A /PU run in-process: its exit code, its summary in `summary`.
  int RunUpload(const std::vector<std::string>& args) {
    if (!Start(args)) return -1;
    summary.clear();
    return Run([&](Context& x) { throw DoorExit{RunMainMenu(x, &summary)}; }).value_or(-1);
  }
  std::string summary;
};

const std::vector<std::string> ForcedUpload = {".", "D:", "/PU:John", "Doe", "C:\\UPLOADS", "BW"};

TEST_F(BlueWaveUpload, APrepackRunPostsThePacketOnceAndSetsItAside) {
  WriteBoard();
  const std::string packet = MultiMailPacket();
  WriteFile(Packet(), packet);
  const size_t before = GeneralMessages();

  ASSERT_EQ(RunUpload(ForcedUpload), 0) << shown;
  EXPECT_TRUE(Has(shown, "Reading File: C:\\UPLOADS\\NONAME.NEW")) << shown;
  EXPECT_TRUE(Has(shown, "Expanding NEW packet...")) << shown;
  EXPECT_TRUE(Has(summary, "2 replies posted (0 diverted to the sysop), 0 refused as duplicates")) << summary;
  EXPECT_TRUE(Has(summary, "; renamed to NONAME.NEW.")) << summary;
  EXPECT_FALSE(Exists(Packet()));
  EXPECT_EQ(GeneralMessages(), before + 2);
  EXPECT_TRUE(Has(Log(), "Received " + std::to_string(packet.size()) + " bytes of [NONAME.NEW]")) << Log();

  // The caller's own choice is Blue Wave now: the same packet again posts
  // nothing, and Tech, joined by the first, stays joined.
  ASSERT_TRUE(Start({".", "D:", "/LL:John", "Doe"}));
  EXPECT_EQ(FindConference(ctx(), 3)->State, Joined);
  ASSERT_EQ(Run([](Context& c) { SetPacketFormat(c, PacketFormat::BlueWave); }), std::nullopt);
  WriteFile(Packet(), packet);
  ASSERT_EQ(RunUpload({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}), 0) << shown;
  EXPECT_TRUE(Has(summary, "0 replies posted (0 diverted to the sysop), 2 refused as duplicates")) << summary;
  EXPECT_EQ(GeneralMessages(), before + 2);
}

TEST_F(BlueWaveUpload, TheMenusUploadInALocalLogonTakesTheNewPacket) {
  WriteBoard();
  WriteFile(Packet(), MultiMailPacket());
  ASSERT_TRUE(Start({".", "D:", "/LL:John", "Doe"}));
  ASSERT_EQ(Run([](Context& c) { SetPacketFormat(c, PacketFormat::BlueWave); }), std::nullopt);
  const size_t before = GeneralMessages();
  for (char key : std::string("U\rQ\r")) ctx().terminal.LocalKeys.push_back(LocalKey{static_cast<unsigned char>(key), false});
  EXPECT_EQ(Run([](Context& c) { throw DoorExit{RunMainMenu(c)}; }), 0) << shown;
  EXPECT_TRUE(Has(shown, "File selected: NONAME.NEW")) << shown;
  EXPECT_EQ(GeneralMessages(), before + 2) << shown;
  EXPECT_TRUE(Exists(Packet())) << "a local logon's upload leaves the caller's file alone";
}

// A packet nothing can be posted from: nothing of it is posted and
// nothing but the packet is left in the work directory.
TEST_F(BlueWaveUpload, ABadArchivePostsNothing) {
  const std::string whole = MultiMailPacket();
  struct Case {
    const char* name;
    std::string packet;
    std::string shownText;
  } cases[] = {
      {"torn", whole.substr(0, whole.size() / 2), "Decompression program exited with errorlevel "},
      // Past the stand-in's default limit of 64 MB long before its end.
      {"a 2 GB member", TwoGigabyteZip(), "Decompression program exited with errorlevel 50"},
      {"no UPL", MakeZip({{"00000.MSG", "Lost.\r\n"}}), "Your uploaded packet contains no NONAME.UPL"},
  };
  WriteBoard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Packet(), c.packet);
    ASSERT_TRUE(Start(ForcedUpload));
    const size_t before = GeneralMessages();
    UploadOutcome outcome = UploadOutcome::Done;
    ASSERT_EQ(Run([&](Context& x) { outcome = UploadPacket(x); }), std::nullopt) << shown;
    EXPECT_EQ(outcome, UploadOutcome::Failed);
    EXPECT_TRUE(Has(shown, c.shownText)) << shown;
    EXPECT_EQ(GeneralMessages(), before);
    std::vector<std::string> left = FileNames(WorkDir());
    std::erase(left, "00000.MSG");  // what the packet without a UPL brought
    EXPECT_EQ(left, std::vector<std::string>{"NONAME.NEW"});
    shown.clear();
  }
}

}  // namespace
}  // namespace kavel::test
