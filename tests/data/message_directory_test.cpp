/*
 * Checks how GTMDIR.BBS becomes the conference table and how the same file is listed for the
 * sysop. LoadMessageDirectory fills ctx.conferences with what the caller may enter, so a test sets
 * the class, the sysop flag or earlier conferences before it loads. ListMessageDirectory reads the
 * file again and matches its lines with the loaded table; the listing tests therefore load first,
 * may then rewrite the file, and compare the text collected in board.shown.
 */
#include <gtest/gtest.h>

#include "door/core/door_config.h"
#include "door/data/conference_table.h"
#include "door/data/message_directory.h"
#include "tests/support/test_board.h"

namespace kavel::test {
namespace {

// A message directory with every kind of line the door reads. The caller
// is of class M.
const char* const DirectoryText =
    "; the board's boards\r\n"
    ".Z main Main boards\r\n"
    "Z ~C:\\GT\\MAILDIR,1/Private_Mail  Your %$mailbox$%\r\n"
    "Z C:\\GT\\HOSTONLY Served by the host only\r\n"
    "M ^<c:\\gt\\gen,2/General General [chat] & talk ~^\r\n"
    "C C:\\GT\\HIGH,3/High_Class Below the caller's class\r\n"
    "*=M C:\\GT\\APPR,4/Approval Exactly class M, approval\r\n"
    "=N C:\\GT\\EXACTN,5/Exactly_N Exactly class N\r\n"
    "   indented lines are ignored\r\n"
    ".C staff Staff only\r\n"
    "Z C:\\GT\\STAFF,6/Staff In a closed group\r\n"
    ".=M   networkboards Exact class group\r\n"
    ";KAVEL=fn,s\r\n"
    "Z $C:\\GT\\FIDO,10/Fido_Echo Fido echo\r\n"
    ";kavel=FN\r\n"
    "Z C:\\GT\\FIDO2,11/Fido_Two\r\n"
    ";KAVEL=IL\r\n"
    "Z C:\\GT\\ILINK,12/ILink\r\n"
    ";KAVEL=X,7\r\n"
    "Z C:\\GT\\ILINK2,13/ILink_Two\r\n"
    "Z C:\\GT\\ILINK2,Odd No number\r\n";

// Writes the directory text and the directories it names but doesn't load anything, so each test
// can still change the context first.
class MessageDirectoryTest : public ::testing::Test {
 protected:
  TestBoard board;
  // Refers into board, so it has to be declared after it: members are initialized in the order of
  // their declaration.
  Context& ctx = board.ctx;

  void SetUp() override {
    for (const char* dir : {"MAILDIR", "HOSTONLY", "GEN", "HIGH", "APPR", "EXACTN", "STAFF",
                            "FIDO", "FIDO2", "ILINK", "ILINK2"})
      board.MakeDir(std::string("GT\\") + dir);
    board.Write("GT\\GTMDIR.BBS", DirectoryText);
  }

  // Keeps the order of the table, so comparing the result checks the order as well as the choice
  // of conferences.
  std::vector<uint16_t> Numbers() const {
    std::vector<uint16_t> out;
    for (const Conference& c : ctx.conferences.Entries) out.push_back(c.Number);
    return out;
  }
};

TEST_F(MessageDirectoryTest, BuildsTheConferencesTheCallerMayEnter) {
  LoadMessageDirectory(ctx);
  // A plain class letter admits callers of that letter or an earlier one, so M passes Z and M but
  // not C, which drops 3. The exact class N drops 5, and 6 goes with its closed group although its
  // own line says Z.
  ASSERT_EQ(Numbers(), (std::vector<uint16_t>{1, 2, 4, 10, 11, 12, 13}));

  // Underscores in a name become spaces, and names are padded to 13 characters. Groups are put in
  // capitals and cut to eight, so networkboards becomes NETWORKB. Conference 13 shows that
  // ;KAVEL=X,7 keeps the network IL and adds a flag, while 11 shows that a new ;KAVEL line drops
  // the flags of the one before.
  struct Expect {
    uint16_t number;
    const char* name;
    const char* dir;
    const char* net;
    const char* group;
    uint8_t flags;
  };
  for (const Expect& e : {
           Expect{1, "Private Mail ", "C:\\GT\\MAILDIR", "LO", "MAIN", FlagNetmail},
           Expect{2, "General      ", "C:\\GT\\GEN", "LO", "MAIN", FlagPublicOnly | FlagReadOnly},
           Expect{4, "Approval     ", "C:\\GT\\APPR", "LO", "MAIN",
                  FlagNeedsApproval | FlagExactClass},
           Expect{10, "Fido Echo    ", "C:\\GT\\FIDO", "FN", "NETWORKB",
                  FlagSevenBit | FlagPrivateOnly},
           Expect{11, "Fido Two     ", "C:\\GT\\FIDO2", "FN", "NETWORKB", 0},
           Expect{12, "ILink        ", "C:\\GT\\ILINK", "IL", "NETWORKB", 0},
           Expect{13, "ILink Two    ", "C:\\GT\\ILINK2", "IL", "NETWORKB", FlagSevenBit},
       }) {
    SCOPED_TRACE(e.number);
    const Conference* c = FindConference(ctx, e.number);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Name, e.name);
    EXPECT_EQ(c->Directory, e.dir);
    EXPECT_EQ(c->NetId, e.net);
    EXPECT_EQ(c->Group, e.group);
    EXPECT_EQ(c->Flags, e.flags);
  }
  // Each network is entered once, in order of first use and with a space after it; fn and FN count
  // as the same one.
  EXPECT_EQ(ctx.config.NetworkList, "LO FN IL ");
  EXPECT_EQ(ctx.conferences.NetmailRoute[1], 1);
}

TEST_F(MessageDirectoryTest, SysopSeesEveryConference) {
  ctx.board.IsSysop = true;
  LoadMessageDirectory(ctx);
  EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 10, 11, 12, 13}));
  EXPECT_EQ(GroupOf(FindConference(ctx, 6)), "STAFF");
}

TEST_F(MessageDirectoryTest, ExactClassGroupIsClosedToOtherClasses) {
  // Conference 2 asks for a plain M and stays open to class L, so it is the equals sign that
  // closes 4 and the whole second group.
  ctx.session.CallerClass = 'L';
  LoadMessageDirectory(ctx);
  // Class C stays below L; the "=M" group and conference 4 are closed.
  EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 2}));
}

TEST_F(MessageDirectoryTest, ConfigurationConferencesAreCompletedNotDoubled) {
  // KAVEL.CNF defined conference 2 on the same directory first: kept.
  AddConference(ctx, 2, "From config", 'Z', "LO", "C:\\GT\\GEN", "");
  LoadMessageDirectory(ctx);
  // The number and the directory both match, so the line from the file is accepted but doesn't
  // replace the name.
  EXPECT_EQ(NameOf(FindConference(ctx, 2)), "From config");
}

TEST_F(MessageDirectoryTest, NumberAlreadyUsedByAnotherDirectoryIsFatal) {
  // The file gives number 2 to C:\GT\GEN, so here the number matches and the directory doesn't,
  // which must stop the load.
  AddConference(ctx, 2, "From config", 'Z', "LO", "C:\\GT\\FIDO", "");
  ExpectFatal(board, [&] { LoadMessageDirectory(ctx); }, "Conference number already in use [2]");
}

TEST_F(MessageDirectoryTest, ZeroOrUnreadableNumberIsFatal) {
  // Letters read as 0, so both lines end in the same message. The slash matters: ILINK2,Odd in
  // DirectoryText has none and is treated as a line without a mapping, not as an error.
  for (const char* line : {"Z C:\\GT\\GEN,0/Zero\r\n", "Z C:\\GT\\GEN,abc/Letters\r\n"}) {
    SCOPED_TRACE(line);
    board.Write("GT\\GTMDIR.BBS", line);
    ExpectFatal(board, [&] { LoadMessageDirectory(ctx); }, "Invalid conference number [0]");
  }
}

TEST_F(MessageDirectoryTest, MissingFileReadsNothing) {
  std::remove(board.Native("GT\\GTMDIR.BBS").c_str());
  LoadMessageDirectory(ctx);
  EXPECT_TRUE(ctx.conferences.Entries.empty());
  // Without a file the listing returns false before it prints even the heading.
  EXPECT_FALSE(ListMessageDirectory(ctx));
  EXPECT_EQ(board.shown, "");
}

TEST_F(MessageDirectoryTest, FoundInTheTextDirectory) {
  // The first copy has to go, so that the one in TextDir is the only one left to find.
  std::remove(board.Native("GT\\GTMDIR.BBS").c_str());
  ctx.session.Host.TextDir = "C:\\TEXT";
  board.Write("TEXT\\GTMDIR.BBS", "Z C:\\GT\\GEN,2/General\r\n");
  LoadMessageDirectory(ctx);
  EXPECT_EQ(Numbers(), (std::vector<uint16_t>{2}));
}

// The sysop's listing of the mapping (colours are empty without ANSI).
class MessageDirectoryListing : public MessageDirectoryTest {
 protected:
  void SetUp() override {
    MessageDirectoryTest::SetUp();
    LoadMessageDirectory(ctx);
    // Drops whatever the load may have shown, so the tests search the listing's output alone.
    board.shown.clear();
  }
};

TEST_F(MessageDirectoryListing, ShowsEveryMappedLine) {
  EXPECT_TRUE(ListMessageDirectory(ctx));
  const std::string& s = board.shown;
  EXPECT_NE(s.find("BrdNum   Num Net/Conference    Description"), std::string::npos);
  EXPECT_NE(s.find("   1/1     1  LO/Private Mail  Your $mailbox\r\n"), std::string::npos) << s;
  // A host board the door does not serve.
  EXPECT_NE(s.find("   1/2 -----  --/------------- Served by the host only"), std::string::npos);
  // Brackets, the ampersand, ~ and ^ are left out of descriptions but the spaces around them stay,
  // hence the two spaces between chat and talk.
  EXPECT_NE(s.find("   1/3     2  LO/General       General chat  talk \r\n"), std::string::npos);
  // Conference 3 is not accessible and does not count; 4 is the fourth.
  EXPECT_NE(s.find("   1/4     4  LO/Approval      Exactly class M, approval"), std::string::npos);
  EXPECT_EQ(s.find("High"), std::string::npos);
  EXPECT_EQ(s.find("In a closed group"), std::string::npos);
  // The closed staff group takes no number, so the third group in the file is listed as 2.
  EXPECT_NE(s.find("   2/1    10  FN/Fido Echo     Fido echo"), std::string::npos);
  EXPECT_NE(s.find("   2/4    13  IL/ILink Two     \r\n"), std::string::npos);
  EXPECT_NE(s.find("   2/5 -----  --/------------- No number"), std::string::npos);
}

TEST_F(MessageDirectoryListing, LeavesOutConferencesNotSelected) {
  Conference* general = FindConference(ctx, 2);
  ASSERT_NE(general, nullptr);
  // Changed after the load: the conference stays in the table, and this field alone keeps its line
  // out of the listing.
  general->ListPosition = NoConference;
  EXPECT_TRUE(ListMessageDirectory(ctx));
  EXPECT_EQ(board.shown.find("General chat"), std::string::npos);
  EXPECT_NE(board.shown.find("Private Mail"), std::string::npos);
}

TEST_F(MessageDirectoryListing, DescriptionsAreCutTo48) {
  // Replaces the file after the load; conference 2 is still in the table, so the new line is shown
  // with its mapping. Of the 60 letters 48 may appear, followed directly by the line end.
  board.Write("GT\\GTMDIR.BBS", "Z C:\\GT\\GEN,2/General " + std::string(60, 'd') + "\r\n");
  EXPECT_TRUE(ListMessageDirectory(ctx));
  EXPECT_NE(board.shown.find(" " + std::string(48, 'd') + "\r\n"), std::string::npos);
  EXPECT_EQ(board.shown.find(std::string(49, 'd')), std::string::npos);
}

// More than a page: the More question after 21 lines; No stops the listing.
class LongListing : public MessageDirectoryListing {
 protected:
  void SetUp() override {
    MessageDirectoryListing::SetUp();
    std::string text;
    // None of these lines has a number, so they are listed as unmapped, and they still count
    // towards the page.
    for (int i = 1; i <= 30; ++i) text += "Z C:\\GT\\LINE" + std::to_string(i) + " Line " + std::to_string(i) + "\r\n";
    board.Write("GT\\GTMDIR.BBS", text);
  }
  // The sysop's answer to the More question, typed at the local keyboard.
  void Answer(const std::string& keys) {
    // The keys are queued before the listing starts, so the More question finds its answer
    // waiting; the added carriage return ends it.
    for (char k : keys + "\r") ctx.terminal.LocalKeys.push_back(LocalKey{k, false});
  }
  // Counts the pages by their headings. The ++at steps past each match, without which find() would
  // return the same place forever.
  size_t Headers() const {
    size_t n = 0;
    for (size_t at = 0; (at = board.shown.find("BrdNum", at)) != std::string::npos; ++at) ++n;
    return n;
  }
};

TEST_F(LongListing, StopsWhenTheSysopDeclines) {
  Answer("N");
  // A declined listing returns false, the same result as a missing file.
  EXPECT_FALSE(ListMessageDirectory(ctx));
  EXPECT_NE(board.shown.find("Line 21\r\n"), std::string::npos);
  EXPECT_EQ(board.shown.find("Line 22"), std::string::npos);
  EXPECT_EQ(Headers(), 1u);
}

TEST_F(LongListing, ContinuesOnANewPage) {
  Answer("Y");
  EXPECT_TRUE(ListMessageDirectory(ctx));
  EXPECT_NE(board.shown.find("Line 30\r\n"), std::string::npos);
  // The 30 lines split into 21 and 9, so there is one question, one queued answer and a second
  // heading.
  EXPECT_EQ(Headers(), 2u);
}

}  // namespace
}  // namespace kavel::test
