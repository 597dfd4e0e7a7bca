// The S)elect command run in-process on the menu board: the filter prompt,
// the pages and their boundaries, joins, unjoins, pointers and flags, and
// what reaches the host's files and the caller's settings file.
#include <string>
#include <vector>

#include "door/menus/conference_select.h"
#include "door/records/text_helpers.h"
#include "tests/menus/menu_board.h"
#include "tests/support/user_msg_edit.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// The left half of a page row (the first 39 columns) and the right half.
std::string Left(const std::string& row) { return row.substr(0, 39); }
std::string Right(const std::string& row) { return row.substr(40, 39); }
std::string Entry(uint16_t number, const std::string& net, const std::string& name, int high,
                  int lastRead, const std::string& flag) {
  return PadLeft(std::to_string(number), 5) + "  " + net + "/" + PadRight(name, 13) +
         PadLeft(std::to_string(high), 6) + PadLeft(std::to_string(lastRead), 6) + " " + flag;
}

class SelectTest : public MenuTest {
 protected:
  // Runs the command with these keys; its result.
  bool Select(const std::string& keys) {
    Keys(keys);
    bool again = false;
    Run([&] { again = SelectConferences(ctx()); });
    return again;
  }
};

TEST_F(SelectTest, PageShowsHeaderEntriesInTwoHalvesAndRules) {
  Start();
  EXPECT_FALSE(Select("A\r\x1b"));
  // The command ended after the first page was drawn: the page still stands.
  EXPECT_EQ(Row(1), "  Num Net/Conference     High LstRd Flg   Num Net/Conference     High LstRd Flg ");
  EXPECT_EQ(Row(2), std::string(79, '\xC4') + " ");
  EXPECT_EQ(Left(Row(3)), Entry(1, "LO", "General", 0, 0, "ALL"));
  EXPECT_EQ(Left(Row(4)), Entry(2, "LO", "Sysop", 0, 0, "ALL"));
  EXPECT_EQ(Left(Row(5)), Entry(3, "LO", "Mail", 0, 0, "ALL"));
  EXPECT_EQ(Left(Row(6)), Entry(10, "FN", "FN Netmail", 0, 0, "---"));
  EXPECT_EQ(Left(Row(8)), Entry(12, "FN", "Fido 12", 120, 0, "---"));
  // Entry 16 heads the right half in row 3, entry 30 ends it in row 17.
  EXPECT_EQ(Row(3)[39], ' ');
  EXPECT_EQ(Right(Row(3)), Entry(22, "FN", "Fido 22", 0, 0, "ALL"));
  EXPECT_EQ(Right(Row(17)), Entry(36, "FN", "Fido 36", 0, 0, "ALL"));
  EXPECT_EQ(Row(18), std::string(79, '\xC4') + " ");
  EXPECT_TRUE(Has(Log(), "S)elect")) << Log();
}

TEST_F(SelectTest, TitleIsLeftOutWhenAnswersWereTypedAhead) {
  Start();
  EXPECT_FALSE(Select("M\r"));
  EXPECT_TRUE(Has(shown, "Select conferences")) << shown;
  EXPECT_TRUE(Has(shown, "This function allows you to list conferences available on this board."));
  EXPECT_TRUE(Has(shown, "Networks: LO FN IN ")) << shown;

  shown.clear();
  ctx().terminal.TypeAhead = "M";
  EXPECT_FALSE(Select(""));
  EXPECT_FALSE(Has(shown, "Select conferences")) << shown;
}

// What the filter prompt answers before a page is shown (each case ends
// with the keys that leave the command).
struct FilterCase {
  const char* name;
  bool noJoins;
  std::string keys;
  std::string shows;
  uint16_t firstOnPage;  // 0: no page is drawn
};

class FilterTest : public SelectTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, AnswersTheFilter) {
  const FilterCase& c = GetParam();
  if (c.noJoins)
    for (auto& conf : board.Conferences) conf.Joins.clear();
  Start();
  EXPECT_FALSE(Select(c.keys));
  if (!c.shows.empty()) {
    EXPECT_TRUE(Has(shown, c.shows)) << shown;
  }
  if (c.firstOnPage) {
    EXPECT_EQ(TextNumber(Row(3).substr(0, 5)), c.firstOnPage) << Screen();
  } else {
    EXPECT_FALSE(Has(shown, "Num Net/Conference")) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Select, FilterTest,
    ::testing::Values(
        FilterCase{"JoinedWithNoJoins", true, "J\rM\r", "SORRY: There are no matches", 0},
        FilterCase{"UnknownNetwork", false, "XY\r\x1b", "SORRY: There are no matches for Network ID: XY", 0},
        FilterCase{"LongNetworkIdUsesTwoLetters", false, "INTERNET\r\x1b", "", FirstIn},
        FilterCase{"NetworkId", false, "fn\r\x1b", "", FirstFn},
        FilterCase{"Unjoined", false, "U\r\x1b", "", 10},
        FilterCase{"Help", false, "?\rM\r", "Selecting conferences - which ones", 0},
        FilterCase{"OtherKeysAskAgain", false, "X\r\rM\r", "", 0},
        FilterCase{"EscLeaves", false, "\x1b", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The first conference of the page after each key, around the 30-entry
// boundaries: A holds 44 entries, FN 31 and J exactly 30.
struct PagingCase {
  const char* name;
  std::string keys;
  std::vector<uint16_t> firstShown;  // row 3 after each page drawn
  uint16_t lastLeft;                 // the last entry in the left half of the final page
};

class PagingTest : public SelectTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, PagesThirtyAtATime) {
  const PagingCase& c = GetParam();
  Start();
  Keys(c.keys);
  std::vector<uint16_t> firsts;
  // Every page is drawn from the header row, so the first entry of each
  // drawing can be read from the transcript after it.
  Run([&] { SelectConferences(ctx()); });
  const std::string header =
      "  Num Net/Conference     High LstRd Flg   Num Net/Conference     High LstRd Flg";
  for (size_t at = shown.find(header); at != std::string::npos; at = shown.find(header, at + 1)) {
    size_t row3 = shown.find('\n', shown.find('\n', at) + 1) + 1;
    firsts.push_back(static_cast<uint16_t>(TextNumber(shown.substr(row3, 5))));
  }
  EXPECT_EQ(firsts, c.firstShown);
  std::string lastRow;
  for (int r = 3; r <= 17; ++r)
    if (Row(r).substr(0, 5) != "     ") lastRow = Row(r);
  EXPECT_EQ(TextNumber(lastRow.substr(0, 5)), c.lastLeft) << Screen();
}

INSTANTIATE_TEST_SUITE_P(
    Select, PagingTest,
    ::testing::Values(
        // A: 1 2 3 10..40 50..59; the second page starts with 37.
        PagingCase{"AllForwardWraps", "A\rN\rN\r\x1b", {1, 37, 1}, 21},
        PagingCase{"AllBackFromFirstShowsLast", "A\rP\rP\r\x1b", {1, 37, 1}, 21},
        PagingCase{"AllSecondPageHoldsTheRest", "A\rN\r\x1b", {1, 37}, 59},
        // FN: 31 entries; the last page holds only conference 40.
        PagingCase{"ThirtyOneBackShowsTheLastAlone", "FN\rP\r\x1b", {10, 40}, 40},
        PagingCase{"ThirtyOneForward", "FN\rN\rN\r\x1b", {10, 40, 10}, 24},
        // J: exactly 30 entries, one page, whichever way.
        PagingCase{"ThirtyNextStays", "J\rN\r\x1b", {1, 1}, 24},
        PagingCase{"ThirtyPrevStays", "J\rP\r\x1b", {1, 1}, 24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectTest, JoinUpdatesTheEntryInPlaceAndTheHostAtOnce) {
  Start();
  // Conference 12 holds 120 messages; the caller's join offset is 50.
  EXPECT_FALSE(Select("FN\rJ\r12\r\x1b"));
  // Entry 3 of the page: row 5, left half.
  EXPECT_EQ(Left(Row(5)), Entry(12, "FN", "Fido 12", 120, 70, "ALL")) << Screen();
  EXPECT_TRUE(Has(shown, "Joined conference (12) Fido 12")) << shown;
  EXPECT_TRUE(Has(Log(), "Joined conference (12) Fido 12"));

  auto host = HostJoinOf(BusyConference);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->LastRead, 70);
  EXPECT_FALSE(host->Pending);
  const Conference& c = Conf(BusyConference);
  EXPECT_EQ(c.State, Joined);
  EXPECT_EQ(c.LastRead, 70);
  EXPECT_EQ(c.SavedLastRead, 70);
  auto settings = SavedSettings();
  ASSERT_TRUE(settings.contains(BusyConference));
  EXPECT_EQ(settings[BusyConference].ScanMode, 3);
  EXPECT_EQ(settings[BusyConference].SavedLastRead, 70);
}

TEST_F(SelectTest, StackedAnswersJoinWithoutFurtherPrompts) {
  Start();
  // "J 12" on one line: the number is taken from the type-ahead.
  EXPECT_FALSE(Select("FN\rJ 12\r\x1b"));
  EXPECT_EQ(Conf(BusyConference).State, Joined);
  EXPECT_TRUE(HostJoinOf(BusyConference));
  // The command can be stacked whole from the main menu as well.
  shown.clear();
  ctx().terminal.TypeAhead = "FN U 12";
  EXPECT_FALSE(Select("\x1b"));
  EXPECT_EQ(Conf(BusyConference).State, NotJoined);
  EXPECT_FALSE(HostJoinOf(BusyConference));
}

// A conference that needs the sysop's approval: a caller's join waits
// (PND, a pending host record); the sysop's own join is whole at once.
struct ApprovalCase {
  const char* name;
  const char* caller;       // nullptr: John Doe
  const char* authorities;  // nullptr: the drop file's own
  const char* flag;
  JoinState state;
  bool pending;
};

class ApprovalJoin : public SelectTest, public ::testing::WithParamInterface<ApprovalCase> {};

TEST_P(ApprovalJoin, JoinWaitsForTheSysopUnlessTheSysopJoins) {
  const ApprovalCase& c = GetParam();
  if (c.caller) CallerIs(c.caller);
  if (c.authorities) board.Drop->Authorities = c.authorities;
  Start();
  EXPECT_FALSE(Select("IN\rJ\r55\r\x1b"));
  // 55 is entry 6: row 8.
  EXPECT_EQ(Left(Row(8)), Entry(55, "IN", "Inter 55", 0, 0, c.flag)) << Screen();
  EXPECT_EQ(Conf(Approval).State, c.state);
  auto host = HostJoinOf(Approval, c.caller ? c.caller : "John Doe");
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Pending, c.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, ApprovalJoin,
    ::testing::Values(ApprovalCase{"CallerWaitsAndSeesPnd", nullptr, nullptr, "PND", JoinPending, true},
                      ApprovalCase{"SysopJoinsWithoutApproval", "Rita Vance", "SY", "ALL", Joined, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectTest, JoinShowsTheConferenceWelcomeAndRedrawsThePage) {
  Start();
  // The welcome file waits for Enter; then the page is drawn again.
  EXPECT_FALSE(Select("IN\rJ\r52\r\r\x1b"));
  size_t welcome = shown.find("Welcome to Inter 52.");
  ASSERT_NE(welcome, std::string::npos) << shown;
  EXPECT_TRUE(Has(shown.substr(welcome), "Num Net/Conference")) << "page not redrawn";
  EXPECT_EQ(Left(Row(5)), Entry(52, "IN", "Inter 52", 0, 0, "ALL")) << Screen();
}

TEST_F(SelectTest, OptionWLeavesTheWelcomeOut) {
  Start(".W");
  EXPECT_FALSE(Select("IN\rJ\r52\r\x1b"));
  EXPECT_FALSE(Has(shown, "Welcome to Inter 52.")) << shown;
  EXPECT_EQ(Conf(WelcomeConference).State, Joined);
}

TEST_F(SelectTest, UnjoinShowsDashesAndFreesTheHostRecord) {
  Start();
  ASSERT_TRUE(HostJoinOf(13));
  EXPECT_FALSE(Select("FN\rU\r13\r\x1b"));
  EXPECT_EQ(Left(Row(6)), Entry(13, "FN", "Fido 13", 0, 0, "---")) << Screen();
  EXPECT_TRUE(Has(shown, "Unjoined conference (13) Fido 13"));
  EXPECT_FALSE(HostJoinOf(13));
  EXPECT_EQ(Conf(13).State, NotJoined);
}

// Refusals on the reply row; nothing changes.
struct RefusalCase {
  const char* name;
  std::string keys;
  std::string message;
};

class RefusalTest : public SelectTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesAndAsksAgain) {
  board.AddJoin(58, "John Doe", 0).Pending = true;
  Start();
  // Keys end with the page's M: the command prompt was asked again.
  EXPECT_FALSE(Select(GetParam().keys + "M\r"));
  EXPECT_TRUE(Has(shown, GetParam().message)) << shown;
  EXPECT_FALSE(Has(shown, "Joined conference")) << shown;
  EXPECT_FALSE(Has(shown, "Unjoined conference")) << shown;
  EXPECT_TRUE(HostJoinOf(Sysop) && HostJoinOf(Mail) && !HostJoinOf(BusyConference));
}

INSTANTIATE_TEST_SUITE_P(
    Select, RefusalTest,
    ::testing::Values(
        RefusalCase{"NoSuchConference", "A\rJ\r5\r", "SORRY: Conference (5) does not exist"},
        RefusalCase{"OutsideTheSelection", "FN\rJ\r52\r",
                    "SORRY: Conference (52) Inter 52 is not in this selected group"},
        RefusalCase{"OnAnotherPage", "A\rJ\r50\r", "SORRY: Conference (50) Inter 50 is not on screen"},
        RefusalCase{"BeforeThePage", "A\rN\rJ\r12\r", "SORRY: Conference (12) Fido 12 is not on screen"},
        RefusalCase{"AlreadyJoined", "A\rJ\r13\r",
                    "SORRY: You are already joined to conference (13) Fido 13"},
        RefusalCase{"UnjoinSysop", "J\rU\r2\r",
                    "SORRY: You are not authorised to unjoin conference (2) Sysop"},
        RefusalCase{"UnjoinMail", "J\rU\r3\r",
                    "SORRY: You are not authorised to unjoin conference (3) Mail"},
        RefusalCase{"UnjoinNotJoined", "FN\rU\r12\r", "SORRY: You are not joined to conference (12) Fido 12"},
        RefusalCase{"LastReadNotJoined", "FN\rL\r12\r",
                    "SORRY: You are not joined to conference (12) Fido 12"},
        RefusalCase{"FlagWaitingForApproval", "IN\rF\r58\r",
                    "SORRY: The Sysop must approve your access to conference (58) Inter 58"},
        RefusalCase{"OutOfTheServedRange", "A\rJ\r60\r\x1b", "SORRY: 60 is out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectTest, LastReadPointerIsCheckedAgainstTheRangeAndStoredAtOnce) {
  Start();
  // 57 holds 30 messages and is entry 8 of IN: row 10.
  EXPECT_FALSE(Select("IN\rL\r57\r31\r20\r\x1b"));
  EXPECT_TRUE(Has(shown, "Last read pointer for conference (57) Inter 57 (0) to (30): ")) << shown;
  EXPECT_TRUE(Has(shown, "SORRY: 31 is out of range"));
  EXPECT_EQ(Left(Row(10)), Entry(57, "IN", "Inter 57", 30, 20, "ALL")) << Screen();
  auto host = HostJoinOf(FewMessages);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->LastRead, 20);
  EXPECT_EQ(Conf(FewMessages).NewLastRead, 20);
}

// Another node unjoined the caller meanwhile: the pointer cannot be stored,
// and the page says so instead of showing it set.
TEST_F(SelectTest, LastReadPointerThatCannotBeStoredIsNotShownAsSet) {
  Start();
  const Conference& conf = Conf(FewMessages);
  const std::string ctl = conf.Directory + "\\USER_MSG.CTL";
  FreeUserMsgRecord(Native(ctl), conf.UserMsgRecord);
  const std::string before = ReadFile(Native(ctl));
  EXPECT_FALSE(Select("IN\rL\r57\r20\r\x1b"));
  EXPECT_TRUE(Has(shown, "WARNING: Last read pointer for conference (57) Inter 57 not saved")) << shown;
  EXPECT_EQ(Left(Row(10)), Entry(57, "IN", "Inter 57", 30, 5, "ALL")) << Screen();
  EXPECT_EQ(conf.LastRead, 5);
  EXPECT_EQ(conf.NewLastRead, 5);
  EXPECT_EQ(ReadFile(Native(ctl)), before);
  EXPECT_TRUE(Has(Log(), "Last read pointer for conference (57) Inter 57 not saved in [" + ctl + "]")) << Log();
}

TEST_F(SelectTest, RedrawAtThePointerPromptResumesTheSameCommand) {
  Start();
  // FFh at the pointer prompt: the page is drawn again and "L 57" asked
  // again from the type-ahead, so only the pointer is typed.
  EXPECT_FALSE(Select("IN\rL\r57\r\xff" "25\r\x1b"));
  EXPECT_EQ(HostJoinOf(FewMessages)->LastRead, 25);
  size_t pages = 0;
  for (size_t at = shown.find("High LstRd Flg   Num"); at != std::string::npos;
       at = shown.find("High LstRd Flg   Num", at + 1))
    ++pages;
  EXPECT_EQ(pages, 2u);
}

TEST_F(SelectTest, FlagShowsAtOnceAndIsStoredOnLeaving) {
  Start();
  EXPECT_FALSE(Select("IN\rF\r57\r4\r1\r\x1b"));
  EXPECT_TRUE(Has(shown, "New flag for conference (57) Inter 57")) << shown;
  EXPECT_TRUE(Has(shown, "0)Skip  1)For you  2)For you and \"All\"  3)All messages: "));
  EXPECT_TRUE(Has(shown, "SORRY: 4 is out of range"));
  EXPECT_EQ(Row(10).substr(36, 3), "YOU") << Screen();
  EXPECT_EQ(Conf(FewMessages).ScanMode, 1);
  EXPECT_TRUE(Has(shown, "Saving changes..."));
  EXPECT_EQ(SavedSettings()[FewMessages].ScanMode, 1);
}

// Each way out saves the settings; only S asks for a new selection.
struct LeaveCase {
  const char* name;
  std::string key;
  bool again;
};

class LeaveTest : public SelectTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, SavesFlagsOnLeaving) {
  Start();
  EXPECT_EQ(Select("IN\rF\r57\r0\r" + GetParam().key), GetParam().again);
  EXPECT_EQ(SavedSettings()[FewMessages].ScanMode, 0);
}

INSTANTIATE_TEST_SUITE_P(Select, LeaveTest,
                         ::testing::Values(LeaveCase{"Menu", "M\r", false},
                                           LeaveCase{"Esc", "\x1b", false},
                                           LeaveCase{"Select", "S\r", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectTest, HelpOnThePageIsFollowedByTheSamePage) {
  Start();
  EXPECT_FALSE(Select("IN\rH\r\r\x1b"));
  size_t help = shown.find("Selecting conferences - the page");
  ASSERT_NE(help, std::string::npos) << shown;
  EXPECT_TRUE(Has(shown.substr(help), "Num Net/Conference"));
  EXPECT_EQ(TextNumber(Row(3).substr(0, 5)), FirstIn);
}

TEST_F(SelectTest, InfoShowsRoutingStatusAndFormatsThenTheSelectedListing) {
  board.Door.NetStatusLines = {{"John Doe", "FN"}};
  board.Door.MessageLength = {"FN/500"};
  board.Door.MessageWidth = {"FN/72"};
  Start();
  // Enter after the table, Enter at the listing's More, Enter at its end.
  EXPECT_FALSE(Select("FN\rI\r\r\r\r\x1b"));
  EXPECT_TRUE(Has(shown, "Net   Netmail Routing    Net Status   Length    Width")) << shown;
  EXPECT_TRUE(Has(shown, " FN   FN/FN Netmail      Enabled      500       72\r\n")) << shown;
  // IN has no netmail conference of its own: the default network's.
  EXPECT_TRUE(Has(shown, " IN   FN/FN Netmail      Disabled     ----      ---\r\n")) << shown;
  // The listing leaves out the served conferences outside the selection.
  EXPECT_TRUE(Has(shown, "BrdNum   Num Net/Conference    Description")) << shown;
  EXPECT_TRUE(Has(shown, "   40  FN/Fido 40")) << shown;
  EXPECT_FALSE(Has(shown, "   50  IN/Inter 50")) << shown;
  EXPECT_EQ(TextNumber(Row(3).substr(0, 5)), FirstFn);
}

TEST_F(SelectTest, InfoWithoutADefaultNetworkRoutesToTheTrashCan) {
  board.Door.DefaultNetwork.reset();
  Start();
  // Enter after the table and after the listing.
  EXPECT_FALSE(Select("IN\rI\r\r\r\x1b"));
  EXPECT_TRUE(Has(shown, " IN   TRASH CAN          Disabled")) << shown;
  EXPECT_TRUE(Has(shown, " FN   FN/FN Netmail      Disabled")) << shown;
}

}  // namespace
}  // namespace kavel::test
