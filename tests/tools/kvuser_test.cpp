// KVUSER: the model in-process, and the editor as the sysop uses it, on a
// terminal under tmux, against a KAVEL.CTL written by the door's code.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/tmux_session.h"
#include "tests/tools/tools_board.h"
#include "tools/gtuser1/gtuser1.h"
#include "tools/gtuser1/tool_exit.h"
#include "tools/kvuser/user_list.h"

namespace kavel::test {
namespace {

// Each pair holds the stored name and the text expected for display. A new capital follows a space
// and the prefixes MC and MAC, so MCDONALD gives McDonald and MACLEOD gives MacLeod. An apostrophe
// starts no new word, the double space is kept, and MC with nothing after it stays Mc.
TEST(KvUserText, Capitalise) {
  const char* cases[][2] = {
      {"JOHN DOE", "John Doe"},
      {"MCDONALD", "McDonald"},
      {"ANGUS MACLEOD", "Angus MacLeod"},
      {"MC", "Mc"},
      {"O'BRIEN  X", "O'brien  X"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(Capitalise(c[0]), c[1]) << c[0];
}

// The first member of CountryDates picks the order: 0 is month-day-year, 1 day-month-year and 2
// year-month-day. For 7 April 2003 that gives " 4/07/03", " 7-04-03" and " 3.04.07": the first
// part is padded with a space, the others with a zero.
TEST(KvUserText, CountryDateOrders) {
  const uint32_t stamp = fixture::DosStamp({2003, 4, 7, 9, 5, 0});
  struct Case {
    CountryDates c;
    const char* date;
    const char* time;
  } cases[] = {
      {{0, '/', ':'}, " 4/07/03", " 9:05"},
      {{1, '-', ':'}, " 7-04-03", " 9:05"},
      {{2, '.', '.'}, " 3.04.07", " 9.05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StampDate(c.c, stamp), c.date);
    EXPECT_EQ(StampTime(c.c, stamp), c.time);
  }
  // A default CountryDates still separates hours and minutes with a colon, and the clock runs to
  // 23:59 rather than to 12.
  EXPECT_EQ(StampTime({}, fixture::DosStamp({2003, 4, 7, 23, 59, 0})), "23:59");
}

TEST(KvUserLoad, StartErrors) {
  struct Case {
    const char* name;
    std::function<void(ToolsBoard&)> make;
    int code;
    const char* message;
  } cases[] = {
      {"no file", [](ToolsBoard&) {}, 1, "*** ERROR: 1 - Cannot open file: KAVEL.CTL\n{data}/KAVEL.CTL: No such file or directory"},
      {"header only", [](ToolsBoard& b) { b.WriteControlFile({}); }, 6, "*** ERROR: 6 - No user records in KAVEL.CTL!"},
      {"shorter than 30 bytes", [](ToolsBoard& b) { b.Write("KAVEL.CTL", "\x0BRevision 7\x1A"); }, 6,
       "*** ERROR: 6 - No user records in KAVEL.CTL!"},
      {"release 1.0 file",
       [](ToolsBoard& b) { b.WriteControlFile({DoorUser("ANN LEE")}, std::string("Revision 6\x1A", 11)); }, 4,
       "*** ERROR: 4 - Incorrect KAVEL.CTL version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own board, because LoadUserList is given a bare file name and finds it
    // through the current directory, which the board sets when built and puts back when destroyed.
    ToolsBoard board;
    c.make(board);
    try {
      LoadUserList("KAVEL.CTL");
      // Without this line a load that wrongly succeeds would pass unnoticed, since the other
      // checks stand in the catch block.
      ADD_FAILURE() << "loaded";
    } catch (const ToolExit& e) {
      EXPECT_EQ(e.code, c.code);
      std::string message = c.message;
      // The temporary directory is known only at run time, so the six characters of {data} in the
      // expected text are replaced here. Cases without the mark are left as they are.
      if (size_t at = message.find("{data}"); at != std::string::npos) message.replace(at, 6, board.data);
      EXPECT_EQ(e.message, "\n\n" + message + "\n");
    }
  }
}

TEST(KvUserLoad, ProgramReportsAndEnds) {
  ToolsBoard board;
  board.WriteControlFile({});
  // The program works on the KAVEL.CTL of its current directory, hence the cd. Both output streams
  // go to one file in the board directory, so the check below doesn't depend on which of them
  // carries the message.
  const std::string cmd = "cd " + board.data + " && " KAVEL_BIN_DIR "/kvuser > out 2>&1";
  int status = std::system(cmd.c_str());
  // The value from std::system is a wait status, not an exit code. WEXITSTATUS means something
  // only when the program ended by itself, so this must hold before the next line.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 6);
  EXPECT_NE(board.Read("out").find("\n\n*** ERROR: 6 - No user records in KAVEL.CTL!\n"), std::string::npos)
      << board.Read("out");
}

// A user is marked only when uses, messages and age all meet the rule. With the default rule, OLD
// TWICE is spared for its second use, OLD POSTER for its one message and RECENT for being 29 days
// old. EXACTLY THIRTY is marked, so the age limit is inclusive.
TEST(KvUserRule, MarksByUsesMessagesAndAge) {
  ToolsBoard board;
  const time_t now = fixture::LocalTime({1996, 6, 20, 12, 0, 0});
  // Builds a record whose last use lies a whole number of days before the fixed time now, at 86400
  // seconds a day. The limit of 30 days can so be hit exactly, whatever the real date.
  auto user = [&](const char* name, int uses, int msgs, int daysAgo) {
    ControlRecord r = DoorUser(name);
    r.TimesUsed = uses;
    r.MsgsUploaded = msgs;
    r.LastUsed = dos::PackStamp(now - daysAgo * 86400);
    return r;
  };
  board.WriteControlFile({user("OLD ONCE", 1, 0, 40), user("OLD TWICE", 2, 0, 40),
                          user("OLD POSTER", 1, 1, 40), user("RECENT", 1, 0, 29),
                          user("EXACTLY THIRTY", 1, 0, 30)});
  UserList list = LoadUserList("KAVEL.CTL");
  list.Users[3].Marked = true;  // a mark set by hand is replaced by the rule
  EXPECT_EQ(MarkByRule(list, GlobalRule{}, now), 2u);
  std::vector<bool> marks;
  for (const UserNode& n : list.Users) marks.push_back(n.Marked);
  EXPECT_EQ(marks, (std::vector<bool>{true, false, false, false, true}));
  // The widest values among the five users are 2 uses and 1 message, and 0 days lets any age
  // through, so all are marked. The result counts every marked user, the two marked before
  // included, not just the new marks.
  EXPECT_EQ(MarkByRule(list, GlobalRule{2, 1, 0}, now), 5u);
}

TEST(KvUserSave, WritesUnmarkedKeepsOldAndDropsUserFiles) {
  ToolsBoard board;
  // The stamps 4711 and 815 tie the host's users to their files in KAVELUSR, which bear the stamp
  // as file name. KAVEL.CTL itself holds the users by name, so a save has to go through the host's
  // files to find what to delete.
  std::vector<fixture::User> host{HostUser("ANN LEE", 4711), HostUser("BOB STONE", 815)};
  board.WriteHostUsers(host);
  board.Write("KAVELUSR/4711.CTL", std::string(8, '\1'));
  board.Write("KAVELUSR/4711.FMT", "BW\r\n");
  board.Write("KAVELUSR/4711.BWN", "2027-01-04 1\r\n");
  board.Write("KAVELUSR/815.CTL", std::string(8, '\2'));
  board.Write("KAVELUSR/815.FMT", "BW\r\n");
  board.WriteControlFile({DoorUser("ANN LEE"), DoorUser("NOT IN HOST"), DoorUser("BOB STONE")});
  // Bytes the door leaves undefined survive the rewrite.
  std::string original = board.Read("KAVEL.CTL");
  // Records are 96 bytes and the header is record 0, so 96 * 2 + 90 = 282 is byte 90 of NOT IN
  // HOST, the second user. The first save below, which drops nobody, is the one that shows the
  // byte surviving.
  original[96 * 2 + 90] = '\x5A';
  board.Write("KAVEL.CTL", original);

  UserList list = LoadUserList("KAVEL.CTL");
  GtUser1 unit;
  // With nothing marked or edited a save must give back the same bytes, and the file it replaces
  // becomes KAVEL.OLD.
  SaveUserList(list, unit, "");
  EXPECT_EQ(board.Read("KAVEL.CTL"), original);
  EXPECT_EQ(board.Read("KAVEL.OLD"), original);

  // The marks cover both kinds of deletion: ANN LEE has files under her stamp, NOT IN HOST has no
  // host record to get a stamp from and must not stop the save. BOB STONE is edited, to show that
  // a kept record is written with its changes.
  list.Users[0].Marked = true;
  list.Users[1].Marked = true;
  list.Users[2].Record.MaxPacketK = 77;
  SaveUserList(list, unit, "");
  // KAVEL.OLD holds the file as it was just before this save. That equals the original only
  // because the first save changed nothing.
  EXPECT_EQ(board.Read("KAVEL.OLD"), original);
  std::vector<ControlRecord> out = board.ReadControlFile();
  // Three users less two marked leaves one, and the header makes two records. The header comes
  // first, so BOB STONE is at index 1.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].UserName, std::string(RevisionText));
  EXPECT_EQ(out[1].UserName, "BOB STONE");
  EXPECT_EQ(out[1].MaxPacketK, 77);
  EXPECT_FALSE(board.Exists("KAVELUSR/4711.CTL"));
  EXPECT_FALSE(board.Exists("KAVELUSR/4711.FMT"));
  EXPECT_FALSE(board.Exists("KAVELUSR/4711.BWN"));
  EXPECT_TRUE(board.Exists("KAVELUSR/815.CTL"));
  EXPECT_TRUE(board.Exists("KAVELUSR/815.FMT"));
  EXPECT_FALSE(list.Unsaved);
  EXPECT_EQ(list.UserCount(), 3u);  // marked users stay in memory
}

// WriteHostUsers isn't called, so there is no USER.IDX to look the marked user up in. The save
// must fail before it touches anything: KAVEL.CTL keeps its bytes and no KAVEL.OLD is left behind.
TEST(KvUserSave, HostFilesMissingLeaveTheControlFileAlone) {
  ToolsBoard board;
  board.WriteControlFile({DoorUser("ANN LEE"), DoorUser("BOB STONE")});
  const std::string original = board.Read("KAVEL.CTL");
  UserList list = LoadUserList("KAVEL.CTL");
  list.Users[0].Marked = true;
  GtUser1 unit;
  try {
    SaveUserList(list, unit, "");
    ADD_FAILURE() << "saved";
  } catch (const ToolExit& e) {
    EXPECT_EQ(e.code, 1);
    // Only the part of the message that comes from the GTUSER1 unit is compared; the text around
    // it is left open.
    EXPECT_NE(e.message.find("[GTUSER1]: 1 - Cannot open file: USER.IDX"), std::string::npos);
  }
  EXPECT_EQ(board.Read("KAVEL.CTL"), original);
  EXPECT_FALSE(board.Exists("KAVEL.OLD"));
}

// A record-screen row: the left text from column 3, the right from 45.
std::string Columns(const std::string& left, const std::string& right) {
  // The left text must be at most 44 characters: the subtraction is unsigned, and a longer text
  // would ask for a huge string. "  Kb Downloaded.......: 0" has 25, so 19 spaces follow and the
  // right text starts in column 45.
  return left + std::string(44 - left.size(), ' ') + right;
}

// The editor on a terminal.
struct KvUserScreen : ::testing::Test {
  ToolsBoard board;
  TempDir state;
  // Declared last so that it is destroyed first: the session ends before its socket directory and
  // the board's files are removed. It stays empty until Start.
  std::unique_ptr<TmuxSession> tmux;

  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    std::vector<fixture::User> host{HostUser("ANN LEE", 4711), HostUser("BOB STONE", 815),
                                    HostUser("CAROL KING", 99)};
    board.WriteHostUsers(host);
  }

  // LC_ALL and LANG are emptied because a value inherited from the tester's environment could
  // decide the character set; LC_ALL would override the LC_CTYPE given here.
  void Start(const std::string& locale = "LC_CTYPE=C.UTF-8") {
    tmux.reset();  // an earlier run's server goes first: they share the socket
    tmux = std::make_unique<TmuxSession>(
        state.path(), board.data,
        "env DOS_DRIVE_C=" + board.tmp.path() + " LC_ALL= LANG= " + locale + " TERM=screen " KAVEL_BIN_DIR "/kvuser");
    ASSERT_TRUE(tmux->Started());
    // Keys may be sent only once the menu prompt is up, so Start waits for it. A failed ASSERT in
    // a helper leaves just the helper, and the test that called it goes on.
    ASSERT_TRUE(tmux->WaitFor("or [1..18]: ")) << tmux->Screen();
  }
  // Row 3 shows the user and its position.
  void ExpectUser(const std::string& name, const std::string& position) {
    // The screen changes some time after the key, so the position is awaited before the row is
    // read. Dots fill the position to 12 characters to keep the colon in place: "1 of 3" takes
    // six, "1 of 21" five.
    ASSERT_TRUE(tmux->WaitFor(position)) << tmux->Screen();
    EXPECT_EQ(tmux->Row(3), "     User " + position + std::string(12 - position.size(), '.') + ": " + name)
        << tmux->Screen();
  }
  int Exit() {
    int code = -1;
    EXPECT_TRUE(tmux->WaitExit(code)) << tmux->Screen();
    return code;
  }
};

TEST_F(KvUserScreen, RecordScreenAndMoving) {
  ControlRecord ann = DoorUser("ANN LEE", {1996, 3, 7, 9, 5, 0});
  ann.TimesUsed = 12;
  // The record stores one letter for each choice and the screen spells it out: protocol B appears
  // as Y-Modem Batch, archiver L as LZH.
  ann.Protocol = 'B';
  ann.Archiver = 'L';
  ann.Bps = 14400;
  board.WriteControlFile({ann, DoorUser("BOB STONE"), DoorUser("CAROL KING")});
  Start();
  ExpectUser("Ann Lee", "1 of 3");
  EXPECT_EQ(tmux->Row(1).rfind("KVUSER 1.3", 0), 0u);
  EXPECT_EQ(tmux->Row(5), Columns("  Last Used...........:  7-03-96 at  9:05", "Times Used.....: 12"));
  EXPECT_EQ(tmux->Row(6), Columns("  No. Msgs Uploaded...: 0", "BPS Rate.......: 14400"));
  EXPECT_EQ(tmux->Row(7), Columns("  Kb Downloaded.......: 0", "Deleted........: FALSE"));
  EXPECT_EQ(tmux->Row(9), Columns("  1) Max Packet Size..: 512 K Bytes", "10) Zip/Arj/Lzh: LZH"));
  EXPECT_EQ(tmux->Row(10), Columns("  2) Max Msgs/Packet..: 500", "11) Protocol...: Y-Modem Batch"));
  EXPECT_EQ(tmux->Row(18), Columns("  9) Send Bye File....: TRUE", "18) Joined DAT.: FALSE"));

  // The list is a ring: n or Right after the third user leads to the first, p or Left before the
  // first leads to the third. Letters work in either case.
  tmux->Type("n");
  ExpectUser("Bob Stone", "2 of 3");
  tmux->Key("Right");
  ExpectUser("Carol King", "3 of 3");
  tmux->Type("N");
  ExpectUser("Ann Lee", "1 of 3");
  tmux->Type("p");
  ExpectUser("Carol King", "3 of 3");
  tmux->Key("Left");
  ExpectUser("Bob Stone", "2 of 3");
  tmux->Type("q");
  EXPECT_EQ(Exit(), 0);
  // Moving about is no change, so q ended the program without a question and nothing was written.
  EXPECT_FALSE(board.Exists("KAVEL.OLD"));
}

TEST_F(KvUserScreen, EditingFields) {
  board.WriteControlFile({DoorUser("ANN LEE")});
  Start();
  // 1 could also begin 10 to 18, so field 1 needs Enter to be chosen. Numbers that can't grow into
  // another, such as 4 or 14, act at once, and the steps below send no Enter after them.
  tmux->Type("1");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Enter maximum QWK packet size in K bytes. Range is 1 to 32767: ")) << tmux->Screen();
  tmux->Type("0");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Sorry, 0 is out of range.")) << tmux->Screen();
  EXPECT_EQ(tmux->Row(23), "Sorry, 0 is out of range.");
  // A refused entry leaves the question open for another try. An entry with a letter in it is
  // refused whole; the 12 isn't taken, as the 512 found further down shows.
  tmux->Type("12x");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Sorry, numeric entry expected.")) << tmux->Screen();
  tmux->Key("Enter");  // empty: unchanged, screen drawn again
  ASSERT_TRUE(tmux->WaitFor("or [1..18]: ")) << tmux->Screen();
  EXPECT_EQ(tmux->Screen().find("Sorry"), std::string::npos) << tmux->Screen();
  EXPECT_NE(tmux->Screen().find("1) Max Packet Size..: 512 K Bytes"), std::string::npos);

  // "1" then "9" selects nothing: the "1" goes and "1" "4" is field 14.
  tmux->Type("19");
  ASSERT_TRUE(tmux->WaitGone("or [1..18]: 1")) << tmux->Screen();
  tmux->Type("14");
  ASSERT_TRUE(tmux->WaitFor("Enter timeout duration. Range is 5 to 90: ")) << tmux->Screen();
  // 91 is one above the limit and 90 is the limit itself, so the range includes its upper end.
  tmux->Type("91");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Sorry, 91 is out of range.")) << tmux->Screen();
  tmux->Type("90");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("14) Timeout....: 90")) << tmux->Screen();

  tmux->Type("4");
  ASSERT_TRUE(tmux->WaitFor("Enter joining message offset. Range is 0 to 32767: ")) << tmux->Screen();
  tmux->Type("0");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("4) Joining Offset...: 0 ")) << tmux->Screen();

  tmux->Type("10");
  ASSERT_TRUE(tmux->WaitFor("Z)ip A)rj L)zh? ")) << tmux->Screen();
  // A wrong letter is refused and asked again. The full word in lower case then counts like its
  // first letter and is stored as A.
  tmux->Type("q");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Sorry, your entry is invalid.")) << tmux->Screen();
  tmux->Type("arj");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("10) Zip/Arj/Lzh: ARJ")) << tmux->Screen();
  tmux->Type("11");
  ASSERT_TRUE(tmux->WaitFor("H)S/Link? ")) << tmux->Screen();
  tmux->Type("h");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("11) Protocol...: HS Link")) << tmux->Screen();

  // Fields 5, 18 and 8 ask nothing: the number alone switches the value over and the new one
  // appears.
  tmux->Type("5");
  ASSERT_TRUE(tmux->WaitFor("5) List New Files...: FALSE")) << tmux->Screen();
  tmux->Type("18");
  ASSERT_TRUE(tmux->WaitFor("18) Joined DAT.: TRUE")) << tmux->Screen();
  tmux->Type("8");
  ASSERT_TRUE(tmux->WaitFor("8) Send News File...: FALSE")) << tmux->Screen();

  tmux->Type("s");
  ASSERT_TRUE(tmux->WaitFor("New KAVEL.CTL successfully written.   Press ENTER to continue: ")) << tmux->Screen();
  tmux->Key("Enter");
  // The save waits for ENTER, so the q must not be sent until its message has gone from the
  // screen.
  ASSERT_TRUE(tmux->WaitGone("successfully")) << tmux->Screen();
  tmux->Type("q");
  EXPECT_EQ(Exit(), 0);

  std::vector<ControlRecord> out = board.ReadControlFile();
  ASSERT_EQ(out.size(), 2u);
  const ControlRecord& r = out[1];
  EXPECT_EQ(r.MaxPacketK, 512);
  EXPECT_EQ(r.PromptTimeout, 90);
  EXPECT_EQ(r.JoinOffset, 0);
  EXPECT_EQ(r.Archiver, 'A');
  EXPECT_EQ(r.Protocol, 'H');
  EXPECT_FALSE(r.ListNewFiles);
  EXPECT_TRUE(r.JoinedOnlyDat);
  EXPECT_EQ(r.NewsMode, 0);
  EXPECT_TRUE(board.Exists("KAVEL.OLD"));
}

TEST_F(KvUserScreen, FindByName) {
  board.WriteControlFile({DoorUser("ANN LEE"), DoorUser("BOB STONE"), DoorUser("CAROL KING")});
  Start();
  tmux->Type("f");
  ASSERT_TRUE(tmux->WaitFor("Enter user name to find: ")) << tmux->Screen();
  // The name is typed in lower case and comes back in display form, McBride with its inner
  // capital. The same line asks again, so the next name can follow without another f.
  tmux->Type("zed mcbride");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Zed McBride - Not found.   Enter user name to find: ")) << tmux->Screen();
  tmux->Type("carol king");
  tmux->Key("Enter");
  ExpectUser("Carol King", "3 of 3");
  tmux->Type("f");
  ASSERT_TRUE(tmux->WaitFor("Enter user name to find: ")) << tmux->Screen();
  tmux->Key("Enter");  // empty: back, still on the same user
  ExpectUser("Carol King", "3 of 3");
  tmux->Type("q");
  EXPECT_EQ(Exit(), 0);
}

TEST_F(KvUserScreen, ListPages) {
  std::vector<ControlRecord> users;
  // A page holds 19 users, rows 5 to 23, so 21 leave two for a second page. Uses, kilobytes and
  // messages differ by hundreds within each user, so swapped columns would show.
  for (int i = 1; i <= 21; ++i) {
    ControlRecord r = DoorUser("USER " + std::to_string(i), {1996, 3, i, 10, 0, 0});
    r.TimesUsed = i;
    r.KbDownloaded = 100 + i;
    r.MsgsUploaded = 200 + i;
    users.push_back(r);
  }
  board.WriteControlFile(users);
  Start();
  tmux->Type("d");  // marked: an X in the list
  ASSERT_TRUE(tmux->WaitFor("Deleted........: TRUE")) << tmux->Screen();
  tmux->Type("l");
  ASSERT_TRUE(tmux->WaitFor("More? [Y/n] ")) << tmux->Screen();
  EXPECT_EQ(tmux->Row(3), "Del   Date      Uses   QwkDn   MsgUp   Name");
  std::string rule;
  // The line character takes three bytes in UTF-8, so the string constructor that repeats a single
  // char can't build the row.
  for (int i = 0; i < 65; ++i) rule += "\u2500";
  EXPECT_EQ(tmux->Row(4), rule);
  EXPECT_EQ(tmux->Row(5), " X     1-03-96  1      101     201     User 1");
  EXPECT_EQ(tmux->Row(23), "      19-03-96  19     119     219     User 19");
  EXPECT_EQ(tmux->Row(25), "More? [Y/n]");
  tmux->Key("Space");
  ASSERT_TRUE(tmux->WaitFor("End of list.  Press any key... ")) << tmux->Screen();
  EXPECT_EQ(tmux->Row(5), "      20-03-96  20     120     220     User 20");
  EXPECT_EQ(tmux->Row(6), "      21-03-96  21     121     221     User 21");
  EXPECT_EQ(tmux->Row(8), "End of list.  Press any key...");
  tmux->Type("x");
  ExpectUser("User 1", "1 of 21");

  tmux->Type("l");
  ASSERT_TRUE(tmux->WaitFor("More? [Y/n] ")) << tmux->Screen();
  tmux->Type("n");
  ExpectUser("User 1", "1 of 21");
  tmux->Type("q");
  // The mark set by d is an unsaved change, so q asks first. Paging through the list has neither
  // saved nor cleared it.
  ASSERT_TRUE(tmux->WaitFor("R)eturn S)ave and quit or Q)uit: ")) << tmux->Screen();
  tmux->Type("q");
  EXPECT_EQ(Exit(), 0);
}

TEST_F(KvUserScreen, GlobalDeleteWithDefaultsAndSave) {
  // The editor runs as a separate program on the real clock, so the last use must be reckoned from
  // the real time too. Forty days leaves room above the default of 30.
  const time_t now = std::time(nullptr);
  ControlRecord once = DoorUser("ANN LEE");
  once.LastUsed = dos::PackStamp(now - 40 * 86400);
  once.TimesUsed = 1;
  once.MsgsUploaded = 0;
  board.WriteControlFile({once});
  const std::string original = board.Read("KAVEL.CTL");
  board.Write("KAVELUSR/4711.CTL", std::string(8, '\1'));
  Start();
  tmux->Type("g");
  ASSERT_TRUE(tmux->WaitFor("Currently, only a global delete is available.")) << tmux->Screen();
  EXPECT_NE(tmux->Screen().find("number of uses *and*\nthe number of messages uploaded is less than or equal"),
            std::string::npos) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor("Default is [1]: ")) << tmux->Screen();
  tmux->Type("x");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Sorry, numeric entry expected.")) << tmux->Screen();
  // An empty entry takes the default even after a refused one, and the value taken is echoed in
  // words, singular or plural to suit the number.
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Default is [1]: Set to 1 use.")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor("Default is [0]: ")) << tmux->Screen();
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Default is [0]: Set to 0 messages.")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor("Default is [30]: ")) << tmux->Screen();
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Default is [30]: Set to 30 days.")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor("1 of 1 record marked for deletion.")) << tmux->Screen();
  EXPECT_NE(tmux->Screen().find("Use the S)ave option to delete these records from the KAVEL.CTL file."),
            std::string::npos);
  EXPECT_EQ(tmux->Screen().find("Sorry"), std::string::npos) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor("Press ENTER to continue: ")) << tmux->Screen();
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Deleted........: TRUE")) << tmux->Screen();
  // TRUE blinks, black on light grey.
  std::string attributed = tmux->Screen(true);
  std::smatch m;
  // The match runs from the label through one or more colour sequences to TRUE, so the next check
  // sees only the attributes set for this value. There, 5 must stand as a whole parameter: a
  // colour such as 35 or 45 doesn't count as blinking.
  ASSERT_TRUE(std::regex_search(attributed, m, std::regex("Deleted\\.+: (\\x1b\\[[0-9;]*m)+TRUE")))
      << attributed;
  EXPECT_TRUE(std::regex_search(m.str(), std::regex("\\x1b\\[([0-9]+;)*5(;[0-9]+)*m"))) << m.str();

  tmux->Type("q");
  ASSERT_TRUE(tmux->WaitFor("The changes made have not been saved.  R)eturn S)ave and quit or Q)uit: "))
      << tmux->Screen();
  tmux->Type("s");
  ASSERT_TRUE(tmux->WaitFor("New KAVEL.CTL successfully written.")) << tmux->Screen();
  tmux->Key("Enter");
  EXPECT_EQ(Exit(), 0);
  // The only user is gone, so just the 96-byte header is left, unchanged.
  EXPECT_EQ(board.Read("KAVEL.CTL"), original.substr(0, 96));
  EXPECT_EQ(board.Read("KAVEL.OLD"), original);
  EXPECT_FALSE(board.Exists("KAVELUSR/4711.CTL"));
}

TEST_F(KvUserScreen, GlobalDeleteThatMarksNobody) {
  ControlRecord ann = DoorUser("ANN LEE"), bob = DoorUser("BOB STONE");  // used in 1996: old, but...
  ann.TimesUsed = bob.TimesUsed = 1;
  board.WriteControlFile({ann, bob});
  Start();
  tmux->Type("g");
  ASSERT_TRUE(tmux->WaitFor("Default is [1]: ")) << tmux->Screen();
  // One use is more than zero, so neither user meets the rule, however old the last use and though
  // neither limit below would spare them by itself.
  tmux->Type("0");  // ...both have used the door once
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Set to 0 uses.")) << tmux->Screen();
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Default is [30]: ")) << tmux->Screen();
  tmux->Type("1");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("Set to 1 day.")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor("No records marked for deletion.")) << tmux->Screen();
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("or [1..18]: ")) << tmux->Screen();
  tmux->Type("q");  // nothing changed: no question
  EXPECT_EQ(Exit(), 0);
}

TEST_F(KvUserScreen, QuitWithUnsavedChanges) {
  board.WriteControlFile({DoorUser("ANN LEE"), DoorUser("BOB STONE"), DoorUser("CAROL KING")});
  const std::string original = board.Read("KAVEL.CTL");
  board.Write("KAVELUSR/815.CTL", std::string(8, '\1'));
  Start();
  // Both keys are sent in one go: n moves to BOB STONE and d marks him, so the mark must follow
  // the move and not fall on the first user.
  tmux->Type("nd");
  ASSERT_TRUE(tmux->WaitFor("Deleted........: TRUE")) << tmux->Screen();
  tmux->Type("q");
  ASSERT_TRUE(tmux->WaitFor("R)eturn S)ave and quit or Q)uit: ")) << tmux->Screen();
  tmux->Type("x");  // not an answer
  tmux->Type("r");
  ExpectUser("Bob Stone", "2 of 3");
  tmux->Type("q");
  ASSERT_TRUE(tmux->WaitFor("R)eturn S)ave and quit or Q)uit: ")) << tmux->Screen();
  tmux->Type("q");
  EXPECT_EQ(Exit(), 0);
  // Quitting without saving drops the mark with the program: the control file and the marked
  // user's file are both untouched, which also lets the second run start from the same state.
  EXPECT_EQ(board.Read("KAVEL.CTL"), original);
  EXPECT_FALSE(board.Exists("KAVEL.OLD"));
  EXPECT_TRUE(board.Exists("KAVELUSR/815.CTL"));

  Start();
  tmux->Type("nd");
  ASSERT_TRUE(tmux->WaitFor("Deleted........: TRUE")) << tmux->Screen();
  tmux->Type("q");
  ASSERT_TRUE(tmux->WaitFor("R)eturn S)ave and quit or Q)uit: ")) << tmux->Screen();
  tmux->Type("s");
  ASSERT_TRUE(tmux->WaitFor("Press ENTER to continue: ")) << tmux->Screen();
  tmux->Key("Enter");
  EXPECT_EQ(Exit(), 0);
  std::vector<ControlRecord> out = board.ReadControlFile();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].UserName, "ANN LEE");
  EXPECT_EQ(out[2].UserName, "CAROL KING");
  EXPECT_FALSE(board.Exists("KAVELUSR/815.CTL"));
}

// Where the locale is not UTF-8 the list's rule is drawn with the
// terminal's line-drawing set.
TEST_F(KvUserScreen, ListRuleWithoutAUtf8Locale) {
  board.WriteControlFile({DoorUser("USER 1", {1996, 3, 1, 10, 0, 0})});
  for (const char* locale : {"LC_CTYPE=C", "LC_CTYPE=POSIX"}) {
    SCOPED_TRACE(locale);
    Start(locale);
    tmux->Type("l");
    ASSERT_TRUE(tmux->WaitFor("End of list.  Press any key... ")) << tmux->Screen();
    // The row is compared over the full width of the terminal: 65 line characters and 15 blanks
    // make 80 columns.
    EXPECT_EQ(tmux->DrawnRow(4), std::string(65, '\xC4') + std::string(15, ' ')) << tmux->Screen(true);
    tmux->Key("Enter");
    tmux->Type("q");
    tmux.reset();
  }
}

}  // namespace
}  // namespace kavel::test
