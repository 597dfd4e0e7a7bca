// The conference table read from a whole board written by the fixture
// library: KAVEL.CNF and GTMDIR.BBS as the board description gives them.
#include <gtest/gtest.h>

#include <algorithm>

#include "door/core/door_config.h"
#include "door/data/conference_table.h"
#include "door/data/message_directory.h"
#include "door/startup/door_config_file.h"
#include "fixtures/lib/board_writer.h"
#include "fixtures/lib/presets.h"
#include "tests/support/door_context.h"
#include "tests/support/test_board.h"

namespace kavel::test {
namespace {

// Only the ASCII letters change: 'a' (97) becomes 'A' (65). Bytes outside a to z pass through,
// whatever the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Puts a conference's switches into one byte, so that ExpectTable compares the flags whole: a flag
// set too many fails as much as a missing one.
uint8_t FlagsOf(const fixture::Conference& c) {
  return (c.SevenBit ? FlagSevenBit : 0) | (c.ExactClass ? FlagExactClass : 0) |
         (c.Netmail ? FlagNetmail : 0) | (c.PublicOnly ? FlagPublicOnly : 0) |
         (c.ReadOnly ? FlagReadOnly : 0) | (c.PrivateOnly ? FlagPrivateOnly : 0) |
         (c.NeedsApproval ? FlagNeedsApproval : 0);
}

class BoardFixtureTest : public ::testing::Test {
 protected:
  // Declared ahead of board because members are initialised in this order and DemoBoard needs the
  // directory's path.
  TempDir tmp;
  fixture::Board board = fixture::DemoBoard(tmp.path());
  kavel::test::DoorContext ctx;

  void SetUp() override {
    // One conference served through KAVEL.CNF, one the door does not serve.
    fixture::Conference& cnf = board.AddConference(30, "Door only");
    cnf.Where = fixture::Listed::DoorConfig;
    cnf.Group = "DOORS";
    cnf.NetId = "IL";
    cnf.PublicOnly = true;
    fixture::Conference& host = board.AddConference(31, "Host only");
    host.Where = fixture::Listed::HostOnly;
    // The files are written from the description as it stands here, so both added conferences must
    // be complete by now. A later change to board would alter only what Expected works out.
    fixture::WriteBoard(board);

    setenv(board.DriveVariable().c_str(), board.NativeRoot.c_str(), 1);
    ctx.session.HostDir = board.HostDir;
    ctx.session.Host.DataDir = board.SharedDir();
    ctx.session.Host.TextDir = board.TextDir.empty() ? board.HostDir : board.TextDir;
    ctx.session.Host.LogDir = board.HostDir;
    for (const fixture::Conference& c : board.Conferences) {
      if (c.IsSysopBase) ctx.session.Host.SysopBase = Upper(c.Dir);
      if (c.IsMailBase) ctx.session.Host.MailBase = Upper(c.Dir);
    }
    ctx.terminal.Display = LocalDisplay::None;
  }

  // Sets up the caller, then runs the loading steps in order. An unknown name ends Build before
  // user is dereferenced. The class comes from the description, while sysop rights are passed in
  // separately.
  void Build(const std::string& callerName, bool sysop) {
    const fixture::User* user = board.FindUser(callerName);
    ASSERT_NE(user, nullptr);
    ctx.session.CallerKey = Upper(callerName);
    ctx.session.CallerClass = user->Class;
    ctx.board.IsSysop = sysop;
    ReadDoorConfig(ctx);
    LoadMessageDirectory(ctx);
    DropUnnamed(ctx);
  }

  // What the board description says the caller may enter, worked out from
  // the description rather than from the files.
  std::vector<const fixture::Conference*> Expected(char cls, bool sysop) const {
    // Later letters are open to earlier ones: a class B caller enters B and C but not A, and an
    // exact C only as sysop. The casts keep bytes above 127 sorting after the letters.
    auto mayEnter = [&](char c, bool exact) {
      return sysop || c == cls || (!exact && static_cast<unsigned char>(c) >= static_cast<unsigned char>(cls));
    };
    std::vector<const fixture::Conference*> out;
    for (const fixture::Conference& c : board.Conferences) {
      if (c.Where != fixture::Listed::MessageDirectory && c.Where != fixture::Listed::DoorConfig)
        continue;
      if (!mayEnter(c.Class, c.ExactClass)) continue;
      // The group's class is a second condition, and only for conferences of the message
      // directory. Conference 30 names the group DOORS but comes from the door's own file, so its
      // own class alone decides. A group that the board does not describe closes nothing.
      if (c.Where == fixture::Listed::MessageDirectory && !c.Group.empty()) {
        auto g = std::find_if(board.Groups.begin(), board.Groups.end(),
                              [&](const fixture::Group& x) { return Upper(x.Name) == Upper(c.Group); });
        if (g != board.Groups.end() && !mayEnter(g->Class, g->ExactClass)) continue;
      }
      out.push_back(&c);
    }
    // ExpectTable pairs the two lists by index, so these must be in number order like the table.
    std::sort(out.begin(), out.end(),
              [](const fixture::Conference* a, const fixture::Conference* b) { return a->Number < b->Number; });
    return out;
  }

  void ExpectTable(char cls, bool sysop) {
    std::vector<const fixture::Conference*> expected = Expected(cls, sysop);
    // Stops here on a different count, as the loop below would otherwise index past the end of the
    // shorter table.
    ASSERT_EQ(ctx.conferences.Entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const fixture::Conference& want = *expected[i];
      const Conference& got = ctx.conferences.Entries[i];
      SCOPED_TRACE(want.Number);
      EXPECT_EQ(got.Number, want.Number);
      // Table names are exactly 13 characters, cut or filled with blanks: "Door only" has 9 and
      // gets 4 blanks.
      std::string name = want.Name.substr(0, 13);
      name.resize(13, ' ');
      EXPECT_EQ(got.Name, name);
      EXPECT_EQ(got.Directory, Upper(want.Dir));
      EXPECT_EQ(got.NetId, want.NetId);
      EXPECT_EQ(got.Group, Upper(want.Group).substr(0, 8));
      EXPECT_EQ(got.Flags, FlagsOf(want));
    }
  }
};

TEST_F(BoardFixtureTest, CallerGetsTheConferencesOfItsClass) {
  Build("John Doe", false);
  ExpectTable('B', false);
  EXPECT_EQ(FindConference(ctx, 20), nullptr);  // the staff group is closed to class B
  EXPECT_EQ(FindConference(ctx, 31), nullptr);
  EXPECT_EQ(ctx.config.BoardId, "HARBOUR");
  EXPECT_EQ(ctx.config.DefaultNetwork, "FN");
  EXPECT_EQ(ctx.conferences.SysopConference, 2);
  EXPECT_EQ(ctx.conferences.MailConference, 3);
  EXPECT_EQ(NumberOf(NetmailConferenceOf(ctx, "FN", nullptr)), 10);
  // Conference 30 was given the net id IL in SetUp as well, yet the answer must be 10.
  EXPECT_EQ(NumberOf(NetmailConferenceOf(ctx, "IL", nullptr)), 10);  // through DN
}

// A sysop passes both class checks, exact ones included, but where a conference is listed still
// counts: the host-only 31 is not expected, and the count in ExpectTable would show it.
TEST_F(BoardFixtureTest, SysopGetsEveryServedConference) {
  Build("Rita Vance", true);
  ExpectTable('A', true);
  EXPECT_NE(FindConference(ctx, 20), nullptr);
}

}  // namespace
}  // namespace kavel::test
