// KVCONV: TELDO.CTL and release 1.0 KAVEL.CTL files converted, the result
// read back with the door's own code.
#include "tests/support/door_context.h"
#include "tools/kvconv/kvconv.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/control_file.h"
#include "door/records/old_control_layouts.h"
#include "fixtures/lib/host_dates.h"
#include "tests/support/quiet_context.h"
#include "tests/tools/old_control_files.h"
#include "tests/tools/tools_board.h"

namespace kavel::test {
namespace {

// The given length of 11 takes in the closing 0x1A byte. The length byte that precedes the text on
// disk is not part of the constant, so tests that build or compare raw headers put "\x0B" in front
// themselves.
const std::string Rev6(std::string("Revision 6\x1A", 11));
const std::string Rev7(std::string("Revision 7\x1A", 11));

// Midday on 20 June 1996, local time.
time_t June20() {
  // Months count from 0, so 5 is June, and years from 1900. A tm_isdst of -1 leaves it to mktime
  // to find out whether summer time applies, which keeps the hour at 12 in any time zone.
  struct tm t = {};
  t.tm_year = 96, t.tm_mon = 5, t.tm_mday = 20, t.tm_hour = 12, t.tm_isdst = -1;
  return mktime(&t);
}

// Tests write host users and an old control file to the board, feed Run the menu choice and the
// confirmation, then check the exit code, the console text in `shown` and the files left behind.
// RunKvConv is handed no path. Tests that need several boards build further ones and expect the
// run to work on the one built last.
struct KvConvTest : ::testing::Test {
  ToolsBoard board;
  std::string shown;

  // Runs KVCONV with the answers given, one a line.
  int Run(const std::string& answers, time_t now = June20()) {
    // The answers come from a string, so what is typed never appears in `shown`. Each run replaces
    // the text of the run before.
    std::istringstream in(answers);
    std::ostringstream out;
    ToolConsole con(in, out, false);
    int code = RunKvConv(con, now);
    shown = out.str();
    return code;
  }
  bool Shows(const std::string& text) const { return shown.find(text) != std::string::npos; }

  void HostUsers() { HostUsersIn(board); }
  // Static and given its board, so that tests which build boards of their own can fill them in the
  // same way.
  static void HostUsersIn(ToolsBoard& b) {
    std::vector<fixture::User> users{HostUser("ANN LEE", 4711), HostUser("BOB STONE", 815)};
    b.WriteHostUsers(users);
  }

  // Reads the per-user file, which is named after the user's stamp in the host's records and not
  // after the record number: stamp 4711 gives KAVELUSR/4711.CTL.
  std::vector<ConferenceSetting> Settings(uint32_t stamp) const {
    std::string bytes = board.Read("KAVELUSR/" + std::to_string(stamp) + ".CTL");
    std::vector<ConferenceSetting> out;
    // Takes whole records only; a shorter rest at the end of the file would be left out of the
    // result.
    for (size_t off = 0; off + ConferenceSettingSize <= bytes.size(); off += ConferenceSettingSize) {
      ConferenceSetting s;
      DecodeConferenceSetting(reinterpret_cast<const uint8_t*>(bytes.data() + off), s);
      out.push_back(s);
    }
    return out;
  }
};

struct Setting {
  uint16_t conf;
  uint8_t mode;
};
// Compares by position, so the order of the conferences counts too. A wrong size ends this helper
// before it indexes past the shorter list, but the calling test goes on.
void ExpectSettings(const std::vector<ConferenceSetting>& got, const std::vector<Setting>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].ConfNumber, want[i].conf) << i;
    EXPECT_EQ(got[i].ScanMode, want[i].mode) << i;
    EXPECT_EQ(got[i].SavedLastRead, 0) << i;
  }
}

// The lower bit of each pair is the more significant one. In 0x06 bits 1 and 2 are set: conference
// 0 has bits 0 and 1 as 0,1 and reads 1, conference 1 has bits 2 and 3 as 1,0 and reads 2. In 0xFB
// only bit 2 is clear, so conference 5 reads 1 and its three neighbours 3.
TEST(KvConvFlags, TwoBitsPerConference) {
  const uint8_t area[2] = {0x06, 0xFB};  // 00000110b, then conference 5 as "YOU"
  const uint8_t want[8] = {1, 2, 0, 0, 3, 1, 3, 3};
  for (unsigned n = 0; n < 8; ++n) EXPECT_EQ(TwoBitFlag(area, n), want[n]) << n;
}

// The old text holds month, day, hour and minute but no year. With the clock at 00:30 on 1 January
// 2024, a stamp of that very minute still counts as 2024, while 00:31 would lie ahead and becomes
// 2023. The last check has an hour padded with a blank.
TEST(KvConvLastUse, YearIsTheLatestThatIsNotInTheFuture) {
  struct tm t = {};
  t.tm_year = 124, t.tm_mon = 0, t.tm_mday = 1, t.tm_hour = 0, t.tm_min = 30, t.tm_isdst = -1;
  const time_t newYear = mktime(&t);
  EXPECT_EQ(TeldoLastUse("12-3123:59", newYear), fixture::DosStamp({2023, 12, 31, 23, 59, 0}));
  EXPECT_EQ(TeldoLastUse("01-0100:30", newYear), fixture::DosStamp({2024, 1, 1, 0, 30, 0}));
  EXPECT_EQ(TeldoLastUse("01-0100:31", newYear), fixture::DosStamp({2023, 1, 1, 0, 31, 0}));
  EXPECT_EQ(TeldoLastUse("06-20 9:05", June20()), fixture::DosStamp({1996, 6, 20, 9, 5, 0}));
}

// Menu choice 2 turns TELDO.CTL into the 1.1 layout. A user the host does not know is reported and
// skipped without using up a number, so Bob, third in the old file, becomes record 2.
TEST_F(KvConvTest, TeldoToCurrentLayout) {
  HostUsers();
  OldUser ann = TeldoUser("ANN LEE");
  ann.LastUseText = "12-3123:59";  // after 20 June: last year's
  ann.Flags[0] = 0x06;             // 0 YOU, 1 Y/A, 2 and 3 SKP
  ann.SetMode(5, 1);
  // Conference 509 is the highest one carried over. The two above it get modes other than "ALL" as
  // well, so they would turn up in the settings file if they were copied by mistake.
  ann.SetMode(509, 2);
  ann.SetMode(510, 0);  // TELDO's last two are not carried over
  ann.SetMode(511, 1);
  OldUser ghost = TeldoUser("GHOST USER");
  OldUser bob = TeldoUser("BOB STONE");
  bob.AutoDownloadLogoff = 1;
  bob.WelcomeGoodbye = 0;
  board.Write("TELDO.CTL", TeldoFile({ann, ghost, bob}));

  ASSERT_EQ(Run("2\ny\n"), 0) << shown;
  EXPECT_TRUE(Shows("Converting TD to KV 1.1\n")) << shown;
  EXPECT_TRUE(Shows("    1 - 4711 - Ann Lee\n")) << shown;
  EXPECT_TRUE(Shows("Invalid User - Ghost User\n")) << shown;
  EXPECT_TRUE(Shows("    2 -  815 - Bob Stone\n")) << shown;
  EXPECT_TRUE(Shows("Renaming KAVEL.NEW to KAVEL.CTL\nOperation successful")) << shown;
  EXPECT_FALSE(board.Exists("KAVEL.NEW"));
  EXPECT_TRUE(board.Exists("TELDO.CTL"));

  std::vector<ControlRecord> out = board.ReadControlFile();
  // The header and two users. The header is a record like the others, with the revision text where
  // a user has the name.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].UserName, Rev7);
  const ControlRecord& a = out[1];
  EXPECT_EQ(a.UserName, "ANN LEE");
  EXPECT_EQ(a.InDoor, 2);
  EXPECT_EQ(a.LastUsed, fixture::DosStamp({1995, 12, 31, 23, 59, 0}));
  EXPECT_EQ(a.TimesUsed, 7);
  EXPECT_EQ(a.PromptTimeout, 20);
  EXPECT_EQ(a.Protocol, 'X');
  EXPECT_EQ(a.Archiver, 'A');
  EXPECT_EQ(a.MaxPacketK, 300);
  EXPECT_EQ(a.MaxPerConference, 40);
  EXPECT_EQ(a.MaxPerPacket, 700);
  EXPECT_EQ(a.KbDownloaded, 1234);
  EXPECT_EQ(a.MsgsUploaded, 56);
  EXPECT_EQ(a.Bps, 9600);
  EXPECT_EQ(a.LastDownload, 0x20671234u);
  EXPECT_FALSE(a.AutoDownload);
  EXPECT_FALSE(a.AutoLogoff);
  EXPECT_FALSE(a.ListNewFiles);
  EXPECT_TRUE(a.NewBulletins);
  EXPECT_EQ(a.NewsMode, 0);
  EXPECT_TRUE(a.SendWelcome);
  EXPECT_TRUE(a.SendGoodbye);
  EXPECT_TRUE(a.SendNdx);
  EXPECT_FALSE(a.JoinedOnlyDat);
  EXPECT_FALSE(a.HiddenHeaders);
  EXPECT_TRUE(a.ZeroPacket);
  EXPECT_TRUE(a.SendOwnReplies);
  EXPECT_EQ(a.JoinOffset, 50);
  EXPECT_EQ(a.DoorVersion, 0);
  EXPECT_EQ(out[2].UserName, "BOB STONE");
  // One old flag feeds two new fields: AutoDownloadLogoff sets both download and logoff,
  // WelcomeGoodbye both texts. Bob has the opposite values of Ann, so fixed defaults could not
  // pass for both.
  EXPECT_TRUE(out[2].AutoDownload && out[2].AutoLogoff);
  EXPECT_FALSE(out[2].SendWelcome || out[2].SendGoodbye);

  // Only conferences that are not on "ALL" get an entry, in rising order. Conference 4 is
  // therefore missing, and 510 and 511 are missing because they were dropped.
  ExpectSettings(Settings(4711), {{0, 1}, {1, 2}, {2, 0}, {3, 0}, {5, 1}, {509, 2}});
  // Every conference "ALL": no file at all.
  EXPECT_FALSE(board.Exists("KAVELUSR/815.CTL"));
}

TEST_F(KvConvTest, DoorTakesTheConvertedFile) {
  HostUsers();
  board.Write("TELDO.CTL", TeldoFile({TeldoUser("ANN LEE")}));
  ASSERT_EQ(Run("2\ny\n"), 0) << shown;

  kavel::test::DoorContext ctx;
  ctx.session.HostDir = "C:\\GT";
  ctx.session.Host.DataDir = "C:\\GT";
  ctx.session.Host.LogDir = "C:\\GT";
  ctx.session.CallerKey = "ANN LEE";
  ctx.session.LocalSession = true;
  ShowTranscript(ctx, [](std::string_view) {});
  // Declared outside the macro, since the assertion runs its statement in a block of its own and
  // the result is needed afterwards.
  CallerLookup found;
  ASSERT_NO_THROW(found = FindOrCreateCaller(ctx));
  FinishCallerRecord(ctx, found.ControlFile);
  // Record 0 is the header, so 1 is the converted user: the door found the record instead of
  // adding a new one.
  EXPECT_EQ(ctx.board.ControlRecordNumber, 1u);
  // Written by no door version: the door treats the user as upgraded.
  EXPECT_EQ(found.Status, CallerUpgraded);
  // The converted count was 7, and this visit adds one.
  EXPECT_EQ(ctx.control.TimesUsed, 8);
  EXPECT_EQ(ctx.control.MaxPerPacket, 700);
}

// The 1.0 layout keeps the modes inside the user record. Flags[127] covers conferences 508 to 511,
// and its byte is expected unchanged, so here the last two conferences are carried over, unlike in
// the 1.1 conversion.
TEST_F(KvConvTest, TeldoToRelease10Layout) {
  HostUsers();
  OldUser ann = TeldoUser("ANN LEE");
  ann.LastUseText = "06-1908:07";
  ann.Flags[0] = 0x06;
  ann.Flags[127] = 0x12;
  board.Write("TELDO.CTL", TeldoFile({ann}));
  ASSERT_EQ(Run("1\nY\n"), 0) << shown;
  EXPECT_TRUE(Shows("Converting TD to KV 1.0\n")) << shown;

  const std::string out = board.Read("KAVEL.CTL");
  // A header and one user, 258 bytes each.
  ASSERT_EQ(out.size(), 2u * 258);
  EXPECT_EQ(out.substr(0, 12), "\x0B" + Rev6);
  const std::string r = out.substr(258);
  // Rebuilt from the old layout: what TELDO had, moved to release 1.0's
  // offsets, in-door 2, joining offset 50, conferences 512 on "ALL".
  OldUser want = Release10User("ANN LEE");
  want.LastUsed = fixture::DosStamp({1996, 6, 19, 8, 7, 0});
  want.JoinOffset = 50;
  want.Flags[0] = 0x06;
  want.Flags[127] = 0x12;
  // Comparing the whole record also catches stray bytes between the fields, which checks of single
  // fields would miss.
  EXPECT_EQ(r, Release10Record(want, 2));
  EXPECT_FALSE(board.Exists("KAVELUSR"));
}

// Here the source is itself called KAVEL.CTL, so it has to be moved to KAVEL10.CTL before the new
// file can take the name. The copy must match the old file byte for byte, unknown user included.
TEST_F(KvConvTest, Release10ToCurrentLayout) {
  HostUsers();
  OldUser ann = Release10User("ANN LEE");
  ann.LastUsed = fixture::DosStamp({1996, 5, 1, 18, 30, 0});
  // Differs from the 50 that a TELDO conversion fills in, which shows that the value comes from
  // the old record.
  ann.JoinOffset = 25;
  // Conferences on both sides of 512 are set, up to 767, because 1.0 records reach further than
  // TELDO's.
  ann.SetMode(511, 0);
  ann.SetMode(600, 1);
  ann.SetMode(767, 2);
  OldUser ghost = Release10User("GHOST USER");
  const std::string original = Release10File({ann, ghost});
  board.Write("KAVEL.CTL", original);

  ASSERT_EQ(Run("3\ny\n"), 0) << shown;
  EXPECT_TRUE(Shows("Converting KV 1.0 to KV 1.1\n")) << shown;
  EXPECT_TRUE(Shows("Renaming KAVEL.CTL to KAVEL10.CTL\nRenaming KAVEL.NEW to KAVEL.CTL\n")) << shown;
  EXPECT_EQ(board.Read("KAVEL10.CTL"), original);

  std::vector<ControlRecord> out = board.ReadControlFile();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].UserName, Rev7);
  EXPECT_EQ(out[1].UserName, "ANN LEE");
  EXPECT_EQ(out[1].InDoor, 2);
  EXPECT_EQ(out[1].LastUsed, ann.LastUsed);
  EXPECT_EQ(out[1].JoinOffset, 25);
  EXPECT_EQ(out[1].MaxPerConference, 40);
  EXPECT_EQ(out[1].Bps, 9600);
  EXPECT_TRUE(out[1].SendNdx);
  ExpectSettings(Settings(4711), {{511, 0}, {600, 1}, {767, 2}});
}

// A file of the other revision is set aside without a question, as its backup name shows its
// version. Only a file of the revision being made leads to the question whether to abort,
// overwrite or rename.
TEST_F(KvConvTest, ExistingControlFiles) {
  struct Case {
    const char* name;
    std::string choice;
    std::string existing;  // revision of the KAVEL.CTL already there
    std::string answers;   // after the choice and "y"
    const char* keptAs;    // where the old file ends up (nullptr: gone)
    bool asked;
  } cases[] = {
      {"TELDO to 1.1 sets a 1.0 file aside", "2", Rev6, "", "KAVEL10.CTL", false},
      {"TELDO to 1.0 sets a 1.1 file aside", "1", Rev7, "", "KAVEL11.CTL", false},
      {"TELDO to 1.0 over a 1.0 file, renamed", "1", Rev6, "r\n", "KAVEL10.CTL", true},
      {"TELDO to 1.1 over a 1.1 file, renamed", "2", Rev7, "R\n", "KAVEL11.CTL", true},
      {"TELDO to 1.1 over a 1.1 file, overwritten", "2", Rev7, "?\no\n", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolsBoard here;
    HostUsersIn(here);
    here.Write("TELDO.CTL", TeldoFile({TeldoUser("ANN LEE")}));
    // Without users, a 1.1 file is a single header record of 96 bytes; the revision text is put
    // into it below.
    const std::string old = c.existing == Rev6 ? Release10File({}) : std::string(96, '\0');
    std::string oldFile = old;
    if (c.existing == Rev7) Pascal(oldFile, 0, Rev7);
    here.Write("KAVEL.CTL", oldFile);

    std::istringstream in(c.choice + "\ny\n" + c.answers);
    std::ostringstream os;
    ToolConsole con(in, os, false);
    ASSERT_EQ(RunKvConv(con, June20()), 0) << os.str();
    const std::string out = os.str();
    EXPECT_EQ(out.find("A KAVEL.CTL file of the requested version already exists!") != std::string::npos,
              c.asked) << out;
    // True when the answers begin with "?". That reply is refused and the question asked again, so
    // the "o" after it is the one that counts.
    if (c.answers.rfind("?", 0) == 0) {
      EXPECT_NE(out.find("Please enter A, O or R"), std::string::npos);
    }
    if (c.keptAs) {
      EXPECT_EQ(here.Read(c.keptAs), oldFile);
      EXPECT_NE(out.find(std::string("Renaming KAVEL.CTL to ") + c.keptAs), std::string::npos) << out;
    }
    const std::string now = here.Read("KAVEL.CTL");
    // Skips the length byte in front of the revision text.
    EXPECT_EQ(now.substr(1, 11), c.choice == "1" ? Rev6 : Rev7);
    EXPECT_EQ(now.size(), c.choice == "1" ? 2u * 258 : 2u * 96);
  }
}

// Aborting here ends with code 1, whereas a "no" at the first confirmation ends with 0. The old
// file holds another user than TELDO.CTL, so a conversion that went ahead would show.
TEST_F(KvConvTest, AbortAtTheOverwriteQuestionKeepsEverything) {
  HostUsers();
  board.Write("TELDO.CTL", TeldoFile({TeldoUser("ANN LEE")}));
  const std::string old = Release10File({Release10User("BOB STONE")});
  board.Write("KAVEL.CTL", old);
  EXPECT_EQ(Run("1\ny\na\n"), 1) << shown;
  EXPECT_TRUE(Shows("Conversion aborted.")) << shown;
  EXPECT_EQ(board.Read("KAVEL.CTL"), old);
  EXPECT_FALSE(board.Exists("KAVEL.NEW"));
}

// Answering "o" must not destroy the old file at once: it may only give way when the new one is
// complete. The run fails after that answer, and the old bytes must still be there.
TEST_F(KvConvTest, OverwrittenFileSurvivesAFailedConversion) {
  board.Write("TELDO.CTL", TeldoFile({TeldoUser("ANN LEE")}));
  const std::string old = Release10File({Release10User("BOB STONE")});
  board.Write("KAVEL.CTL", old);
  // No USER.IDX: the look-up of the first user ends the run.
  EXPECT_EQ(Run("1\ny\no\n"), 1) << shown;
  EXPECT_TRUE(Shows("[GTUSER1]: 1 - Cannot open file: USER.IDX")) << shown;
  EXPECT_EQ(board.Read("KAVEL.CTL"), old);
}

// Code 4 stands for a source file of the wrong version, whether TELDO.CTL or KAVEL.CTL, and code 6
// for an existing KAVEL.CTL whose revision is not known. "REVISION 7" differs from the real text
// in its case and lacks the closing 0x1A.
TEST_F(KvConvTest, Errors) {
  struct Case {
    const char* name;
    std::string teldo;    // TELDO.CTL bytes (empty: no file)
    std::string control;  // KAVEL.CTL bytes (empty: no file)
    std::string choice;
    int code;
    const char* message;
  } cases[] = {
      {"no TELDO.CTL", "", "", "2", 1, "*** ERROR: 1 - Cannot open file: TELDO.CTL"},
      {"TELDO.CTL of another revision", TeldoFile({}, "revision4"), "", "1", 4,
       "*** ERROR: 4 - Incorrect original TELDO.CTL version."},
      {"TELDO.CTL shorter than its header", std::string(100, '\0'), "", "1", 4,
       "*** ERROR: 4 - Incorrect original TELDO.CTL version."},
      {"KAVEL.CTL of an unknown revision", TeldoFile({}), "\x0AREVISION 7" + std::string(90, '\0'), "2", 6,
       "*** ERROR: 6 - Unknown KAVEL.CTL version."},
      {"1.0 to 1.1 without KAVEL.CTL", "", "", "3", 5,
       "*** ERROR: 5 - KAVEL.CTL must be in the current directory."},
      {"1.0 to 1.1 over a 1.1 file", "", "\x0B" + Rev7 + std::string(84, '\0'), "3", 4,
       "*** ERROR: 4 - Incorrect original KAVEL.CTL version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolsBoard here;
    HostUsersIn(here);
    if (!c.teldo.empty()) here.Write("TELDO.CTL", c.teldo);
    if (!c.control.empty()) here.Write("KAVEL.CTL", c.control);
    std::istringstream in(c.choice + "\ny\n");
    std::ostringstream os;
    ToolConsole con(in, os, false);
    EXPECT_EQ(RunKvConv(con, June20()), c.code);
    EXPECT_NE(os.str().find(std::string("\n\n") + c.message + "\n"), std::string::npos) << os.str();
    // A refused conversion leaves the existing control file as it was.
    if (!c.control.empty()) {
      EXPECT_EQ(here.Read("KAVEL.CTL"), c.control);
    }
  }
}

TEST_F(KvConvTest, UserDirectoryIsMadeOrReported) {
  HostUsers();
  OldUser ann = TeldoUser("ANN LEE");
  // One conference off "ALL" is needed, otherwise no settings file would be written and the
  // directory would not matter.
  ann.SetMode(1, 0);
  board.Write("TELDO.CTL", TeldoFile({ann}));
  ASSERT_EQ(Run("2\ny\n"), 0) << shown;
  ExpectSettings(Settings(4711), {{1, 0}});

  ToolsBoard blocked;
  HostUsersIn(blocked);
  blocked.Write("TELDO.CTL", TeldoFile({ann}));
  // A plain file already has the name, so the directory cannot be made, and the run has to end
  // with code 7. The message shows the path in its DOS form.
  blocked.Write("KAVELUSR", "a file where the directory belongs");
  std::istringstream in("2\ny\n");
  std::ostringstream os;
  ToolConsole con(in, os, false);
  EXPECT_EQ(RunKvConv(con, June20()), 7);
  EXPECT_NE(os.str().find("*** ERROR: 7 - Cannot create directory: C:\\GT\\KAVELUSR\n"), std::string::npos)
      << os.str();
}

// A wrong letter and an empty line each bring the prompt back, which makes three prompts before
// "q". Leaving the menu and declining the confirmation both end with code 0, and neither writes a
// file.
TEST_F(KvConvTest, MenuAndConfirmation) {
  EXPECT_EQ(Run("x\n\nq\n"), 0);
  EXPECT_TRUE(Shows("KVCONV 1.3")) << shown;
  EXPECT_TRUE(Shows("     3) KAVEL 1.0 to KAVEL 1.1 format\n\n     Q)uit\n")) << shown;
  EXPECT_TRUE(Shows("Select: Please enter 1, 2, 3 or Q\nSelect: Please enter 1, 2, 3 or Q\nSelect: "))
      << shown;
  EXPECT_FALSE(Shows("Preparing")) << shown;

  board.Write("TELDO.CTL", TeldoFile({}));
  EXPECT_EQ(Run("2\nn\n"), 0);
  EXPECT_TRUE(Shows("     From: TELDO\n\n       To: KAVEL 1.1 or 1.2\n\nProceed? [y/N] \nConversion aborted."))
      << shown;
  EXPECT_FALSE(board.Exists("KAVEL.CTL"));
  EXPECT_FALSE(board.Exists("KAVEL.NEW"));
}

}  // namespace
}  // namespace kavel::test
