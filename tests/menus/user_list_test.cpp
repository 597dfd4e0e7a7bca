// The L)ist command in-process: the columns of a user line, the caller's
// own line in the value colour, kilobytes and megabytes, and the paging.
#include <string>

#include "door/menus/user_list.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "fixtures/lib/host_dates.h"
#include "tests/menus/menu_board.h"

namespace kavel::test {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The transcript line that holds `what`, without its line end.
std::string LineWith(const std::string& text, const std::string& what) {
  size_t at = text.find(what);
  if (at == std::string::npos) return {};
  size_t begin = text.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  size_t end = text.find('\r', at);
  return text.substr(begin, end - begin);
}

const std::string Header = "  Date     Time   Used   Speed   QwkDn  MsgUp  Name";

class UserListTest : public MenuTest {
 protected:
  fixture::DoorUser& AddDoorUser(const std::string& name) {
    fixture::DoorUser u;
    u.Name = name;
    board.DoorUsers.push_back(u);
    return board.DoorUsers.back();
  }
  void List(const std::string& keys) {
    Keys(keys);
    Run([&] { ListUsers(ctx()); });
  }
};

TEST_F(UserListTest, LineShowsEveryColumnAndDownloadsInKOrM) {
  const fixture::Date when{1996, 11, 2, 21, 47, 0};
  auto& ann = AddDoorUser("ANN LEE");
  ann.LastUsed = fixture::DosStamp(when);
  ann.TimesUsed = 7;
  ann.Bps = 14400;
  ann.KbDownloaded = 100000;  // (100000 + 512) div 1024
  ann.MsgsUploaded = 12;
  auto& bob = AddDoorUser("BOB  SMITH");
  bob.LastUsed = fixture::DosStamp(when);
  bob.KbDownloaded = 99999;
  Start();
  List("");

  const uint32_t stamp = fixture::DosStamp(when);
  const std::string date = FormatDate(ctx(), stamp, false) + "  " + FormatTime(ctx(), stamp, false);
  EXPECT_EQ(LineWith(shown, "Ann Lee"), date + "      7   14400     98M     12  Ann Lee");
  EXPECT_EQ(LineWith(shown, "Bob Smith"), date + "      1    2400  99999K      0  Bob Smith") << shown;
  EXPECT_EQ(LineWith(shown, "  Date  "), Header);
  int header = 0;
  for (int r = 1; r <= MirrorRows; ++r)
    if (Row(r).starts_with(Header)) header = r;
  ASSERT_NE(header, 0) << Screen();
  EXPECT_EQ(Row(header + 1), std::string(77, '\xC4') + "   ");
  EXPECT_TRUE(Log().find("L)ist users") != std::string::npos);
}

TEST_F(UserListTest, CallersOwnLineStandsOutInTheValueColour) {
  AddDoorUser("ANN LEE");
  Start();
  ctx().session.Colours.ColourText = "\x1b[0;32m";
  ctx().session.Colours.ColourValue = "\x1b[1;36m";
  List("");
  // Find the rows of both users on the local screen and read a cell's colour.
  auto attrOf = [&](const std::string& name) -> int {
    for (int r = MirrorRows; r >= 1; --r)
      if (Row(r).find(name) != std::string::npos)
        return ctx().terminal.Screen[static_cast<size_t>((r - 1) * ScreenCols)].Attr;
    return -1;
  };
  EXPECT_EQ(attrOf("John Doe"), 0x0B);
  EXPECT_EQ(attrOf("Ann Lee"), 0x02);
}

// Paging: the More question after the 21st line of each screen.
struct PagingCase {
  const char* name;
  int users;  // with the caller
  std::string keys;
  size_t mores, headers;
  int lastShown;  // the number in the name of the last user listed (0: the caller)
};

class UserPagingTest : public UserListTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(UserPagingTest, AsksMoreAfterTwentyOneLines) {
  const PagingCase& c = GetParam();
  for (int i = 1; i < c.users; ++i) AddDoorUser("USER " + std::to_string(i));
  Start();
  const ControlRecord before = ctx().control;
  List(c.keys);
  EXPECT_EQ(Count(shown, "More? [Y/n]"), c.mores) << shown;
  EXPECT_EQ(Count(shown, Header), c.headers);
  if (c.lastShown) {
    EXPECT_NE(shown.find("User " + std::to_string(c.lastShown) + "\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("User " + std::to_string(c.lastShown + 1) + "\r\n"), std::string::npos);
  }
  // The caller's own record in memory is left as it was.
  EXPECT_EQ(ctx().control.UserName, before.UserName);
  EXPECT_EQ(ctx().control.TimesUsed, before.TimesUsed);
  EXPECT_EQ(ctx().control.LastUsed, before.LastUsed);
}

INSTANTIATE_TEST_SUITE_P(
    List, UserPagingTest,
    ::testing::Values(PagingCase{"TwentyLinesNoQuestion", 20, "", 0, 1, 19},
                      PagingCase{"TwentyOneAskAfterTheLast", 21, "\r", 1, 2, 20},
                      PagingCase{"NoStopsAtOnce", 30, "N\r", 1, 1, 20},
                      PagingCase{"YesClearsAndGoesOn", 45, "\r\r", 2, 3, 44}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserListTest, MissingControlFileIsFatal) {
  Start();
  std::remove(Native(board.SharedDir() + "\\KAVEL.CTL").c_str());
  EXPECT_THROW(AsDoorCall(ctx(), [&] { ListUsers(ctx()); }), DoorExit);
  EXPECT_NE(Log().find("Fatal Error: I/O error ["), std::string::npos) << Log();
}

}  // namespace
}  // namespace kavel::test
