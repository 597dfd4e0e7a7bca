/*
 * Checks how a board's conference table is filled, searched and trimmed, and how a caller's
 * message pointer is held inside a conference's range. The fixture gives each test a new board,
 * whose context holds the table; tests add conferences and then look at both the entries and the
 * table-wide values, such as the highest number and the network list. Admission is decided while a
 * conference is being added, so the caller's class and sysop state have to be set before that. The
 * title and pointer tests need no board and work on a bare Conference.
 */
#include <gtest/gtest.h>

#include "door/core/door_config.h"
#include "door/data/conference_table.h"
#include "door/terminal/activity_log.h"
#include "platform/dos.h"
#include "tests/support/test_board.h"

namespace kavel::test {
namespace {

class ConferenceTableTest : public ::testing::Test {
 protected:
  // Must stay the first member: ctx and table refer into it and are bound in the order of
  // declaration.
  TestBoard board;
  Context& ctx = board.ctx;
  ConferenceTable& table = board.ctx.conferences;

  // The defaults describe a plain local conference that the other tests' caller may enter. Its
  // directory follows the number: 300 is found again under C:\GT\C300.
  Conference* Add(uint16_t number, const std::string& name, char cls = 'Z',
                  const std::string& net = "LO", uint8_t flags = 0) {
    return board.AddOnDisk(number, name, cls, net, flags);
  }

  // Keeps the table's own order, so comparing the result checks the sorting as well as the
  // contents.
  std::vector<uint16_t> Numbers() const {
    std::vector<uint16_t> out;
    for (const Conference& c : table.Entries) out.push_back(c.Number);
    return out;
  }
};

TEST_F(ConferenceTableTest, KeepsAscendingOrderAndTableValues) {
  board.MakeDir("GT\\SYSOP");
  board.MakeDir("GT\\MAIL");
  Add(20, "Twenty");
  Add(5, "Five");
  Add(300, "Three hundred");
  AddConference(ctx, 12, "Sysop", 'Z', "LO", "C:\\GT\\SYSOP", "STAFF", FlagReadOnly);
  AddConference(ctx, 1, "Mail", 'Z', "LO", "C:\\GT\\MAIL", "");
  EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 5, 12, 20, 300}));
  const Conference* sysop = FindConference(ctx, 12);
  ASSERT_NE(sysop, nullptr);
  EXPECT_EQ(sysop->Flags, FlagReadOnly);
  EXPECT_EQ(sysop->Group, "STAFF");
  // No argument of AddConference sets the scan mode, so 3 is what a new entry starts with.
  EXPECT_EQ(sysop->ScanMode, 3);
  EXPECT_EQ(table.SysopConference, 12);
  EXPECT_EQ(table.MailConference, 1);
  EXPECT_EQ(table.LowestNumber, 1);
  EXPECT_EQ(table.HighestNumber, 300);
  EXPECT_EQ(NameOf(FindConference(ctx, 20)), "Twenty");
  EXPECT_EQ(FindConference(ctx, 21), nullptr);
  EXPECT_EQ(NumberOf(FindConferenceByPath(ctx, "C:\\GT\\C300")), 300);
}

TEST_F(ConferenceTableTest, NamesAreCutToThirteen) {
  // The cut falls inside a word: "A name far to" is exactly 13 characters, blanks included.
  EXPECT_EQ(NameOf(Add(3, "A name far too long")), "A name far to");
}

TEST_F(ConferenceTableTest, InvalidNumbersAreFatal) {
  // Besides 0, these are both ends and one number from inside the refused range 8192 to 8447; its
  // neighbours on either side are accepted below.
  for (uint16_t number : {0, 8192, 8300, 8447}) {
    SCOPED_TRACE(number);
    ExpectFatal(board, [&] { Add(number, "Bad"); },
                "Invalid conference number [" + std::to_string(number) + "]");
  }
  EXPECT_NE(Add(8448, "Above the gap"), nullptr);
  EXPECT_NE(Add(8191, "Below the gap"), nullptr);
}

TEST_F(ConferenceTableTest, SecondDefinitionOfANumber) {
  Conference* first = Add(7, "First");
  ASSERT_NE(first, nullptr);
  // Same directory: ignored, the first entry stands unchanged.
  EXPECT_EQ(AddConference(ctx, 7, "Second", 'A', "FN", "C:\\GT\\C7", "G", FlagReadOnly), first);
  EXPECT_EQ(first->Name, "First");
  EXPECT_EQ(first->Flags, 0);
  EXPECT_EQ(first->NetId, "LO");
  // The ignored call named FN, so a list with FN in it would show that the network was recorded
  // before the duplicate was noticed.
  EXPECT_EQ(ctx.config.NetworkList, "LO ");
  // Another directory: fatal.
  board.MakeDir("GT\\OTHER");
  // The directory has just been made, so the clash of numbers stops this call and not a missing
  // directory, which would only be logged.
  ExpectFatal(board, [&] { AddConference(ctx, 7, "Third", 'Z', "LO", "C:\\GT\\OTHER", ""); },
              "Conference number already in use [7]");
}

TEST_F(ConferenceTableTest, MissingDirectoryIsLoggedAndSkipped) {
  EXPECT_EQ(AddConference(ctx, 9, "Nowhere", 'Z', "FN", "C:\\GT\\NOPE", ""), nullptr);
  EXPECT_TRUE(table.Entries.empty());
  // A skipped conference must not bring its network into the list or raise the highest number.
  EXPECT_EQ(ctx.config.NetworkList, "");
  EXPECT_EQ(table.HighestNumber, 0);
  EXPECT_NE(board.Log().find("Invalid directory [C:\\GT\\NOPE]"), std::string::npos);
}

// One caller meeting one conference. Without `exact`, a caller class up to the conference's letter
// enters: M passes Z but not C. With it the letters must be equal, so even B is refused by C. A
// sysop enters in both cases.
struct AccessCase {
  char conferenceClass;
  bool exact;
  char callerClass;
  bool sysop;
  bool admitted;
};

class ConferenceAccess : public ConferenceTableTest,
                         public ::testing::WithParamInterface<AccessCase> {};

TEST_P(ConferenceAccess, ClassDecidesWhoEnters) {
  const AccessCase& c = GetParam();
  // Set before Add, which is where the class is compared.
  ctx.session.CallerClass = c.callerClass;
  ctx.board.IsSysop = c.sysop;
  Conference* entry = Add(4, "Classy", c.conferenceClass, "LO", c.exact ? FlagExactClass : 0);
  EXPECT_EQ(entry != nullptr, c.admitted);
  EXPECT_EQ(table.Entries.size(), c.admitted ? 1u : 0u);
  // A refused conference leaves no trace in the table-wide values.
  if (!c.admitted) {
    EXPECT_EQ(table.HighestNumber, 0);
    EXPECT_EQ(ctx.config.NetworkList, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ConferenceAccess,
    ::testing::Values(AccessCase{'M', false, 'M', false, true},
                      AccessCase{'Z', false, 'M', false, true},
                      AccessCase{'C', false, 'M', false, false},
                      AccessCase{'C', false, 'M', true, true},
                      AccessCase{'C', true, 'C', false, true},
                      AccessCase{'C', true, 'D', false, false},
                      AccessCase{'C', true, 'B', false, false},
                      AccessCase{'C', true, 'D', true, true}));

TEST_F(ConferenceTableTest, NetmailConferencesAreRoutedByNetwork) {
  ctx.config.DefaultNetwork = "FN";
  Add(10, "Fido mail", 'Z', "FN", FlagNetmail);
  Add(11, "Fido echo", 'Z', "FN");
  Add(20, "Il echo", 'Z', "IL");
  Add(30, "Rime mail", 'Z', "RI", FlagNetmail);
  // Conference 11 is no netmail conference, so getting it back can only mean that the fallback was
  // used.
  Conference* fallback = FindConference(ctx, 11);
  ASSERT_NE(fallback, nullptr);
  // FN was added twice but is listed once; networks stand in the order they first appeared.
  EXPECT_EQ(ctx.config.NetworkList, "FN IL RI ");
  EXPECT_EQ(NumberOf(NetmailConferenceOf(ctx, "RI", fallback)), 30);
  // A listed network without its own netmail conference uses the default
  // network's.
  EXPECT_EQ(NumberOf(NetmailConferenceOf(ctx, "IL", fallback)), 10);
  // An unlisted network gets the fallback.
  EXPECT_EQ(NetmailConferenceOf(ctx, "ZZ", fallback), fallback);
  EXPECT_EQ(NetmailConferenceOf(ctx, "ZZ", nullptr), nullptr);
  // Without a usable default network there is none.
  ctx.config.DefaultNetwork = "IL";
  // IL is listed but has no netmail conference, so as its own default it leads nowhere. The
  // fallback is for unlisted networks only, hence null.
  EXPECT_EQ(NetmailConferenceOf(ctx, "IL", fallback), nullptr);
  ctx.config.DefaultNetwork = "";
  EXPECT_EQ(NetmailConferenceOf(ctx, "IL", fallback), nullptr);
}

TEST_F(ConferenceTableTest, DropUnnamedRemovesNamelessAndBlankEntries) {
  Add(1, "One");
  Add(2, "");
  // A name of 13 blanks, the full width, counts as no name; leading blanks before real text, as in
  // the next entry, do no harm.
  Add(3, "             ");
  Add(4, "  Four");
  DropUnnamed(ctx);
  EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 4}));
}

TEST(ConferenceTitleTest, NumberAndNameWithoutTrailingBlanks) {
  Conference c;
  c.Number = 42;
  c.Name = "General Chat ";
  EXPECT_EQ(ConferenceTitle(c), "(42) General Chat");
  c.Name = "";
  // Only the name is trimmed, so the blank after the number stays when the name is empty.
  EXPECT_EQ(ConferenceTitle(c), "(42) ");
}

TEST(ClampPointerTest, KeepsTheNewPointerInsideTheBase) {
  struct Case {
    uint16_t low, high, pointer, expected;
  };
  // Within 10 to 50, pointer 5 rises to 10, 60 falls to 50 and both ends stay. 65535 is the
  // largest uint16_t, so the comparison must not wrap there, and a range of 0 to 0 pulls 7 down to
  // 0.
  for (const Case& k : {Case{10, 50, 30, 30}, Case{10, 50, 5, 10}, Case{10, 50, 60, 50},
                        Case{10, 50, 10, 10}, Case{10, 50, 50, 50}, Case{0, 65535, 65535, 65535},
                        Case{100, 200, 65535, 200}, Case{0, 0, 7, 0}}) {
    Conference c;
    c.Low = k.low;
    c.High = k.high;
    c.NewLastRead = k.pointer;
    // Lies outside every range here but 0 to 65535, so clamping the wrong pointer would show.
    c.LastRead = 3;
    ClampPointer(c);
    EXPECT_EQ(c.NewLastRead, k.expected) << k.low << ".." << k.high << " from " << k.pointer;
    EXPECT_EQ(c.LastRead, 3);
  }
}

TEST_F(ConferenceTableTest, CurrentConferenceFlagsAndNetStatus) {
  Add(1, "Fido", 'Z', "FN", FlagNetmail | FlagPrivateOnly);
  Add(2, "Local", 'Z', "LO", FlagSevenBit);
  const Conference* fido = FindConference(ctx, 1);
  const Conference* local = FindConference(ctx, 2);
  ctx.config.NetStatusNets = "IL FN";
  EXPECT_EQ(fido->Flags, FlagNetmail | FlagPrivateOnly);
  EXPECT_FALSE(IsNetStatusConference(ctx, *fido));  // the caller has no net status at all
  ctx.config.NetStatusCaller = true;
  // Two conditions have to hold: the caller has net status, and the conference's network is in the
  // list, here as its second name. LO is not listed, so the local conference fails below.
  EXPECT_TRUE(IsNetStatusConference(ctx, *fido));
  EXPECT_EQ(local->Flags, FlagSevenBit);
  EXPECT_FALSE(IsNetStatusConference(ctx, *local));
}

}  // namespace
}  // namespace kavel::test
