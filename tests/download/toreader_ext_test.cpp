// TOREADER.EXT in a QWKE packet: one AREA line per conference CONTROL.DAT
// lists, flagged by the caller's scan mode and the conference's rules.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/download/packet_builder.h"
#include "tests/download/download_board.h"

namespace kavel::test {
namespace {

// One row feeds both sides of the test: SetUp turns number, state, scanMode, flags and netId into
// a conference, and line is the text expected for it, without its line end.
struct Kind {
  uint16_t number;
  // Scan mode 3 gives the letter a, 2 gives g, 1 gives p and 0 none. Rows 5 and 6 have mode 3 but
  // are not Joined, so they get no letter.
  uint8_t state, scanMode, flags;
  // The rows with FN or IN end in E, row 10 even with no flag set; those with LO or $$ do not.
  const char* netId;
  const char* line;  // expected
};

// Every kind of conference, in table order.
const Kind Kinds[] = {
    {1, Joined, 3, 0, "LO", "AREA 1 a"},
    {2, Joined, 2, 0, "LO", "AREA 2 g"},
    {3, Joined, 1, 0, "LO", "AREA 3 p"},
    {4, Joined, 0, 0, "LO", "AREA 4"},
    {5, NotJoined, 3, 0, "LO", "AREA 5"},
    {6, JoinPending, 3, 0, "LO", "AREA 6"},
    {7, Joined, 3, FlagPrivateOnly, "LO", "AREA 7 aP"},
    {8, NotJoined, 0, FlagPublicOnly, "LO", "AREA 8 O"},
    {9, Joined, 1, FlagReadOnly, "LO", "AREA 9 pR"},
    {10, Joined, 2, 0, "FN", "AREA 10 gE"},
    {11, NotJoined, 0, FlagNetmail | FlagPrivateOnly, "FN", "AREA 11 PE"},
    {12, Joined, 3, 0, "$$", "AREA 12 a"},
    {13, Joined, 3, FlagPrivateOnly | FlagPublicOnly | FlagReadOnly | FlagSevenBit, "IN",
     "AREA 13 aPORE"},
};

class ToReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Kind& k : Kinds) {
      auto& c = b.board.AddConference(k.number, "Conf " + std::to_string(k.number));
      c.NetId = k.netId;
    }
    AddMessages(*b.board.FindConference(1), 1);
    b.Ready();
    // A second pass is needed because state, scan mode and flags are set on the conference that
    // Join returns, after Ready. Writing State last lets rows such as 5 and 6 end up not joined.
    for (const Kind& k : Kinds) {
      Conference& c = b.Join(k.number);
      c.State = k.state;
      c.ScanMode = k.scanMode;
      c.Flags = k.flags;
    }
    b.ctx.config.Qwke = true;
  }

  DownloadBoard b;
};

TEST_F(ToReaderTest, FlagsOfEveryKindOfConference) {
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  std::string expected;
  for (const Kind& k : Kinds) expected += std::string(k.line) + "\r\n";
  // Comparing the whole file also catches a wrong order, an extra line or a missing line end.
  EXPECT_EQ(b.Packet("TOREADER.EXT"), expected);
}

TEST_F(ToReaderTest, ReadOnlyIsNoBarForTheSysop) {
  b.ctx.board.IsSysop = true;
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  const std::vector<std::string> lines = b.PacketLines("TOREADER.EXT");
  // The table numbers its conferences from 1 without gaps, so conference 9 is at index 8. Only the
  // R goes: pR becomes p, and aPORE becomes aPOE.
  EXPECT_EQ(lines[8], "AREA 9 p");
  EXPECT_EQ(lines[12], "AREA 13 aPOE");
}

TEST_F(ToReaderTest, ListsTheConferencesOfControlDatInItsOrder) {
  b.ctx.control.JoinedOnlyDat = true;
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  const std::vector<std::string> control = b.PacketLines("CONTROL.DAT");
  const std::vector<std::string> toReader = b.PacketLines("TOREADER.EXT");
  // CONTROL.DAT: line 11 the count minus one, then number and name pairs.
  const int listed = std::stoi(control[10]) + 1;
  ASSERT_EQ(toReader.size(), size_t(listed));
  for (int i = 0; i < listed; ++i) {
    const std::string& line = toReader[size_t(i)];
    // The search starts at 5, just past "AREA ", so it stops at the space before the flags. A line
    // without flags has no such space and is taken whole. Index 11 is the first conference number
    // in CONTROL.DAT, and each further one is two lines on.
    EXPECT_EQ(line.substr(0, line.find(' ', 5)), "AREA " + control[11 + 2 * size_t(i)]);
  }
  // The conferences not joined are left out of both.
  for (const char* absent : {"AREA 5", "AREA 8", "AREA 11"})
    EXPECT_EQ(std::find(toReader.begin(), toReader.end(), absent), toReader.end()) << absent;
}

TEST_F(ToReaderTest, NoFileWithQwkeOff) {
  b.ctx.config.Qwke = false;
  ASSERT_EQ(BuildPacket(b.ctx).Result, BuildResult::Ready);
  EXPECT_FALSE(b.Has("TOREADER.EXT"));
  // This shows that a packet was written, so the missing TOREADER.EXT is due to the setting.
  EXPECT_TRUE(b.Has("CONTROL.DAT"));
}

}  // namespace
}  // namespace kavel::test
