/*
 * Runs the caller's control commands, RESET, ADD, DROP and DL:, against a board written to disk.
 * Some tests call the command functions directly; others upload replies whose subject or CONFIG
 * lines hold the commands, which takes the path through the reply packet. Results are checked in
 * the text shown, in the conferences of the context and in the host's own files, since a command
 * has to keep these in step. The shown text grows until a test clears it, so a check that
 * something is absent covers everything since the last clear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/upload/control_messages.h"
#include "fixtures/lib/hashes.h"
#include "tests/support/control_board.h"
#include "tests/support/user_msg_edit.h"

namespace kavel {
namespace {

using test::ControlBoard;
using test::Reply;

// Writes the board anew for each test, so joins and pointers changed by one do not reach the next.
// The caller starts out joined to 1 General and 4 Quiet, is not joined to 2 Tech, and needs the
// sysop's approval for 3 Closed.
class ControlMessagesTest : public ::testing::Test, public ControlBoard {
 protected:
  void SetUp() override { Write(); }
};

// A plain number or one with "+" is a message number; one with "-" counts back from the last read
// pointer, so -3 at 110 gives 107. Results below Low are lifted to it: -10 at 105 would be 95 and
// becomes 100. Numbers above High are refused and not lowered. 32767 is still read as a number and
// fails as too high, while 40000 is invalid as an argument.
TEST_F(ControlMessagesTest, ResetArguments) {
  struct Case {
    const char* argument;
    uint16_t lastRead;  // before
    uint16_t expected;  // after
    const char* message;
  };
  // Conference 1: Low 100, High 120.
  const Case cases[] = {
      {"", 110, 100, "Reset conference (1) General to 100"},  // 0, lifted to Low
      {"0", 110, 100, "Reset conference (1) General to 100"},
      {"-10", 105, 100, "Reset conference (1) General to 100"},
      {"-5", 105, 100, "Reset conference (1) General to 100"},
      {"-3", 110, 107, "Reset conference (1) General to 107"},
      {"115", 110, 115, "Reset conference (1) General to 115"},
      {"120", 110, 120, "Reset conference (1) General to 120"},
      {"+112", 110, 112, "Reset conference (1) General to 112"},
      {"121", 110, 110, "SORRY: 121 is above the last message in conference (1) General"},
      {"32767", 110, 110, "SORRY: 32767 is above the last message in conference (1) General"},
      {"ABC", 110, 110, "SORRY: RESET ABC is invalid"},
      {"12X", 110, 110, "SORRY: RESET 12X is invalid"},
      {"40000", 110, 110, "SORRY: RESET 40000 is invalid"},
      {"-40000", 110, 110, "SORRY: RESET -40000 is invalid"},
      {"-", 110, 110, "SORRY: RESET - is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("RESET ") + c.argument);
    Conference& conf = Conf(1);
    conf.LastRead = conf.NewLastRead = c.lastRead;
    // The pointer is written to the host's file as well, so that the check on HostRecord starts
    // from this case's value and not from what the case before left.
    ASSERT_TRUE(WriteHostPointer(ctx, conf));
    shown.clear();
    ResetCommand(ctx, conf, c.argument);
    EXPECT_TRUE(Shown(c.message)) << shown;
    EXPECT_EQ(conf.LastRead, c.expected);
    EXPECT_EQ(conf.NewLastRead, c.expected);
    // For a refused argument this shows that the host's record still holds the pointer written
    // above.
    EXPECT_EQ(HostRecord(1).LastRead, c.expected);
  }
}

// Another node unjoined the caller: the host keeps no pointer of theirs to
// reset, and the reset is not reported as done.
TEST_F(ControlMessagesTest, ResetThatCannotBeWrittenIsNotReportedAsDone) {
  Conference& conf = Conf(1);
  const std::string ctl = conf.Directory + "\\USER_MSG.CTL";
  // Frees the record on disk while `conf` still holds its number, so the context goes on believing
  // the caller is joined.
  test::FreeUserMsgRecord(Native(ctl), conf.UserMsgRecord);
  // Taken after the record was freed. The file must be the same at the end, as writing the pointer
  // would alter a record that is no longer the caller's.
  const std::string before = File(ctl);
  shown.clear();
  ResetCommand(ctx, conf, "115");
  EXPECT_FALSE(Shown("Reset conference")) << shown;
  EXPECT_TRUE(Shown("WARNING: Last read pointer for conference (1) General not saved")) << shown;
  EXPECT_NE(Log().find("Last read pointer for conference (1) General not saved in [" + ctl + "]"),
            std::string::npos)
      << Log();
  // The pointers in memory stay at 110 too, in step with the warning that nothing was saved.
  EXPECT_EQ(conf.LastRead, 110);
  EXPECT_EQ(conf.NewLastRead, 110);
  EXPECT_EQ(File(ctl), before);
}

TEST_F(ControlMessagesTest, ResetRefusedOutsideJoinedConferences) {
  shown.clear();
  ResetCommand(ctx, Conf(2), "3");
  EXPECT_TRUE(Shown("SORRY: You are not joined to conference (2) Tech")) << shown;
  ResetCommand(ctx, Conf(3), "0");
  EXPECT_TRUE(Shown("SORRY: The Sysop must approve your access to conference (3) Closed")) << shown;
  EXPECT_EQ(Conf(2).LastRead, 0);
  // The screen was not cleared between the two commands, so this covers both conferences.
  EXPECT_FALSE(Shown("Reset conference"));
}

// The four replies go to four different names, QMAIL, KAVEL, TELDO and HUSKO, and each is taken as
// a control message.
TEST_F(ControlMessagesTest, SubjectCommandsFromAReplyPacket) {
  Reply reset;
  reset.Conference = "1";
  reset.To = "QMAIL";
  reset.Subject = "reset -10";  // readers may write it in lower case
  Reply add;
  add.Conference = "2";
  add.To = "KAVEL";
  add.Subject = "ADD";
  Reply drop;
  drop.Conference = "4";
  drop.To = "TELDO";
  drop.Subject = "DROP";
  Reply odd;
  odd.Conference = "1";
  odd.To = "HUSKO";
  // The first word is taken as the command, so the refusal names SCAN and leaves out ALL.
  odd.Subject = "SCAN ALL";
  const uint16_t postedBefore = Conf(1).High;
  Upload({reset, add, drop, odd});

  EXPECT_TRUE(Shown("Reset conference (1) General to 100")) << shown;
  // 10 back from the pointer at 110, read from the host's file.
  EXPECT_EQ(HostRecord(1).LastRead, 100);
  EXPECT_EQ(Conf(2).State, Joined);
  EXPECT_TRUE(Shown("Joined conference (2) Tech"));
  EXPECT_EQ(Conf(4).State, NotJoined);
  EXPECT_TRUE(Shown("Unjoined conference (4) Quiet"));
  EXPECT_TRUE(Shown("Controltype SCAN ignored"));
  EXPECT_NE(Log().find("Invalid Controltype [SCAN]"), std::string::npos) << Log();
  // Control messages are not posted.
  OpenConferenceBase(ctx, Conf(1));
  EXPECT_EQ(Conf(1).High, postedBefore);
}

TEST_F(ControlMessagesTest, ConfigLinesAreCommandsForTheMessagesConference) {
  Reply config;
  config.Conference = "2";
  config.To = "QMAIL";
  config.Subject = "CONFIG";
  // Run from top to bottom. RESET 3 can work only because the ADD before it joined the conference,
  // and the last ADD joins again after the DROP. Case and trailing blanks do not matter.
  config.Lines = {"add   ", "", "RESET 3", "DROP", "ADD", "  "};
  Upload({config});

  const size_t joined = shown.find("Joined conference (2) Tech");
  const size_t reset = shown.find("Reset conference (2) Tech to 3");
  const size_t unjoined = shown.find("Unjoined conference (2) Tech");
  // Searching from one past the first hit finds the second join. The "Unjoined" message in between
  // cannot match, as its j is a small letter.
  const size_t again = shown.find("Joined conference (2) Tech", joined + 1);
  ASSERT_NE(joined, std::string::npos) << shown;
  ASSERT_NE(reset, std::string::npos) << shown;
  ASSERT_NE(unjoined, std::string::npos) << shown;
  ASSERT_NE(again, std::string::npos) << shown;
  EXPECT_LT(joined, reset);
  EXPECT_LT(reset, unjoined);
  EXPECT_LT(unjoined, again);
  EXPECT_FALSE(Shown("Controltype")) << "a blank line is no command";
  EXPECT_EQ(Conf(2).State, Joined);
  // Other conferences are left alone.
  EXPECT_EQ(Conf(1).LastRead, 110);
  EXPECT_EQ(Conf(4).State, Joined);
}

TEST_F(ControlMessagesTest, JoinByControlMessageShowsTheWelcomeFileUnpaged) {
  // More lines than a page, a Ctrl-E page break and a line too long.
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Welcome line " + std::to_string(i) + "\r\n";
  // The Ctrl-E line is left out altogether, and the line of 85 is cut to 79 characters, so the
  // last six do not appear.
  text += "\x05 break\r\n" + std::string(85, 'W') + "\r\n";
  test::WriteFile(Native(Conf(2).Directory + "\\WELCOME.BBS"), text);

  ControlCommand(ctx, Conf(2), "ADD");
  EXPECT_TRUE(Shown("Welcome line 1\r\n"));
  EXPECT_TRUE(Shown("Welcome line 30\r\n"));
  EXPECT_TRUE(Shown(std::string(79, 'W') + "\r\n"));
  EXPECT_FALSE(Shown(std::string(80, 'W')));
  EXPECT_FALSE(Shown("break"));
  // The file is longer than a page, yet no prompt may stop it: nobody need be at the keyboard
  // while a packet is processed.
  EXPECT_FALSE(Shown("More")) << shown;

  // Without the option the file stays unseen.
  ControlCommand(ctx, Conf(2), "DROP");
  // The conference was dropped just before, so the next ADD is a real join and the option alone
  // keeps the file from being shown.
  ctx.session.Opt.JoinWelcome = false;
  shown.clear();
  ControlCommand(ctx, Conf(2), "ADD");
  EXPECT_TRUE(Shown("Joined conference (2) Tech"));
  EXPECT_FALSE(Shown("Welcome line"));
}

// The host's files database with README.TXT and GAMES.ZIP, in the older
// layout (FILES.CTL) or the newer one (FILES_0 .. FILES_4).
class FileRequestTest : public ::testing::TestWithParam<bool>, public ControlBoard {
 protected:
  // The parameter picks the layout twice: in the board before Write puts the database on disk, and
  // in the session so that the look-up uses the same one.
  void SetUp() override {
    board.NewFileDatabase = GetParam();
    board.DatabaseFiles = {
        {"README.TXT", "C:\\FILES\\TEXT\\", 1234567, 7, 200},
        {"GAMES.ZIP", "C:\\FILES\\GAMES\\", 98765432, 0, 1},
        {"Mixed.Txt", "C:\\FILES\\TEXT\\", 10, 0, 0},
    };
    Write();
    ctx.session.HostFileDatabase = GetParam();
  }
  std::string ListPath() const { return Native(board.HostDir + "\\GT_TAG.LST"); }
  std::string TagList() const { return test::ReadFile(ListPath()); }
  bool TagListExists() const { return std::filesystem::exists(ListPath()); }
};

TEST_P(FileRequestTest, AddsAFileOnceToTheTagList) {
  FileRequest(ctx, "DL:README.TXT");
  EXPECT_TRUE(Shown("Adding file [README.TXT] to tagged file list")) << shown;
  // The newer layout pads the size to ten digits and puts three more numbers before the path; the
  // older one pads to eight and has the path alone. A size of 1234567 thus becomes 0001234567 or
  // 01234567.
  const std::string line = GetParam() ? "0001234567 0 7 200 C:\\FILES\\TEXT\\README.TXT\r\n"
                                      : "01234567 C:\\FILES\\TEXT\\README.TXT\r\n";
  EXPECT_EQ(TagList(), line);

  shown.clear();
  FileRequest(ctx, "DL:README.TXT");
  EXPECT_TRUE(Shown("File [README.TXT] already on tagged file list")) << shown;
  EXPECT_EQ(TagList(), line);

  // A blank after the colon is no part of the name.
  FileRequest(ctx, "DL: GAMES.ZIP");
  EXPECT_TRUE(Shown("Adding file [GAMES.ZIP] to tagged file list")) << shown;
  EXPECT_EQ(TagList(), line + (GetParam() ? "0098765432 0 0 1 C:\\FILES\\GAMES\\GAMES.ZIP\r\n"
                                          : "98765432 C:\\FILES\\GAMES\\GAMES.ZIP\r\n"));
}

TEST_P(FileRequestTest, NamesMissingFromTheDatabaseAddNothing) {
  // The look-up is exact: upper case finds no "Mixed.Txt".
  for (const char* name : {"NOPE.ZIP", "README", "README.TXTX", "MIXED.TXT", ""}) {
    SCOPED_TRACE(name);
    shown.clear();
    FileRequest(ctx, std::string("DL:") + name);
    EXPECT_TRUE(Shown(std::string("File [") + name + "] not found in database")) << shown;
    EXPECT_FALSE(Shown("Files database not found"));
  }
  // Requests that find nothing do not even create the list.
  EXPECT_FALSE(TagListExists());
  DatabaseRecord record;
  // Asked for as it is stored, the file is found, so the failure of MIXED.TXT above was a matter
  // of case and not of a missing entry.
  EXPECT_TRUE(FindFileInDatabase(ctx, "Mixed.Txt", false, record));
  EXPECT_EQ(record.Directory + record.Name, "C:\\FILES\\TEXT\\Mixed.Txt");
}

TEST_P(FileRequestTest, FilesTaggedOnTheHostCountAsTagged) {
  // The host writes its own fields before the path; only the path counts.
  const std::string earlier = "00000010 C:\\FILES\\OTHER.ARC\r\n"
                              "0098765432 0 0 1 C:\\FILES\\GAMES\\GAMES.ZIP\r\n";
  // One line in each style, whichever layout is being tested, so the search for a path cannot
  // depend on the fields in front of it.
  test::WriteFile(ListPath(), earlier);
  FileRequest(ctx, "DL:GAMES.ZIP");
  EXPECT_TRUE(Shown("File [GAMES.ZIP] already on tagged file list")) << shown;
  FileRequest(ctx, "DL:README.TXT");
  // The host's lines must stay byte for byte at the start, with the new file added after them.
  EXPECT_EQ(TagList().substr(0, earlier.size()), earlier);
  EXPECT_NE(TagList().find("C:\\FILES\\TEXT\\README.TXT\r\n", earlier.size()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FileRequestTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FilesByArea" : "OneFilesPair"; });

TEST_F(ControlMessagesTest, FileRequestsRefusedOrWithoutDatabase) {
  ctx.session.Opt.TaggedFiles = false;
  ControlCommand(ctx, Conf(1), "DL:README.TXT");
  EXPECT_TRUE(Shown("SORRY: The Sysop has not authorised BBS file downloads")) << shown;
  // The option is tested before the database: no message about a file means that none was looked
  // up.
  EXPECT_FALSE(Shown("File ["));

  // This board has no FILES.CTL.
  ctx.session.Opt.TaggedFiles = true;
  shown.clear();
  ControlCommand(ctx, Conf(1), "DL:README.TXT");
  const size_t missing = shown.find("Files database not found");
  ASSERT_NE(missing, std::string::npos) << shown;
  // Searching from the first message's position checks the order as well: the missing database is
  // reported before the file.
  EXPECT_NE(shown.find("File [README.TXT] not found in database", missing), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Native(board.HostDir + "\\GT_TAG.LST")));
}

TEST(FileAreaOf, AgreesWithTheHostsPlacement) {
  const char* names[] = {"README.TXT", "GAMES.ZIP", "A", "", ".PROFILE", "PKZ204G.EXE",
                         "X.Y.Z", "LONGFILENAME", "NODELIST.A23", "\xE9T\xC9.DOC"};
  bool seen[5] = {};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const uint8_t area = FileAreaOf(name);
    // Guards the index into `seen` below; the areas run from 0 to 4, like FILES_0 to FILES_4.
    ASSERT_LT(area, 5);
    EXPECT_EQ(area, fixture::FileAreaOf(name));
    seen[area] = true;
  }
  // Only the name before the first "." counts.
  EXPECT_EQ(FileAreaOf("NODELIST.A23"), FileAreaOf("NODELIST"));
  EXPECT_EQ(FileAreaOf("X.Y.Z"), FileAreaOf("X.Q"));
  int areas = 0;
  for (bool s : seen) areas += s;
  // Without this, a function that put all names in one area could still pass if the fixture did
  // the same.
  EXPECT_GE(areas, 3) << "names spread over the five pairs";
}

}  // namespace
}  // namespace kavel
