// The session phase run in-process on a board on disk: what the caller
// sees, what the door finds out about the board, and how every failure on
// the way ends the run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "door/records/text_helpers.h"
#include "door/startup/call_end.h"
#include "door/startup/early_phase.h"
#include "door/startup/host_config_file.h"
#include "door/startup/start_session.h"
#include "door/terminal/local_screen.h"
#include "fixtures/lib/hashes.h"
#include "fixtures/lib/presets.h"
#include "platform/dos.h"
#include "tests/startup/session_board.h"

namespace kavel::test {
namespace {

using fixture::DoorUser;

const std::vector<std::string> HostStarted = {".", "D:"};

// The name is in the upper-case form that ControlRecordOf is asked for later. TimesUsed starts at
// 4 so that the count made by one start shows as 5.
DoorUser KnownCaller() {
  DoorUser d;
  d.Name = "JOHN DOE";
  d.TimesUsed = 4;
  return d;
}

// The screen text with the break of a long fatal message taken out.
std::string Unbroken(std::string text) {
  // A break is four characters, CR, LF and two spaces, and becomes one space, so "DOS\r\n  path"
  // turns into "DOS path". Every replacement shortens the text, which is why searching again from
  // the beginning still ends.
  for (size_t at; (at = text.find("\r\n  ")) != std::string::npos;) text.replace(at, 4, " ");
  return text;
}

// The search resumes one character after the start of a match, not after its end, so overlapping
// matches count too: "aa" is found twice in "aaa". The warnings counted here cannot overlap
// themselves.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SessionTest, LocalCallFromTheHostIsGreetedAndSetUp) {
  board.DoorUsers.push_back(KnownCaller());
  WriteBoard();
  // Start gives no value when the session is up and an exit code when the run ended on the way.
  // The screen text is added to the failure because a fatal message would be found there.
  ASSERT_EQ(Start(HostStarted), std::nullopt) << shown;

  const Session& s = ctx().session;
  EXPECT_EQ(s.CallerName, "John Doe");
  EXPECT_EQ(s.CallerToName, "JOHN DOE");
  // The status form joins name and town with a tilde. Town and class are not set in this test;
  // they come from the fixture's board.
  EXPECT_EQ(s.StatusName, "John Doe~Springfield");
  EXPECT_EQ(s.CallerClass, 'B');
  EXPECT_NE(shown.find("KAVEL 1.9"), std::string::npos);
  EXPECT_NE(shown.find("Standby, John Doe. Initialising the door..."), std::string::npos) << shown;
  EXPECT_NE(shown.find(" Time left: "), std::string::npos);
  EXPECT_EQ(shown.find("WARNING"), std::string::npos);

  std::string status = ScreenRowText(ctx(), StatusRowIndex);
  // The name and town are exactly 20 characters (8 + 1 + 11) and start at column 1. "LOCAL" starts
  // at 62 because its 5 characters are centred in the 12 columns from 59, with 3 blanks before it.
  EXPECT_EQ(status.substr(1, 20), "John Doe~Springfield");
  EXPECT_EQ(status[46], 'B');
  EXPECT_EQ(status.substr(62, 5), "LOCAL");
  // 0xB3 is the vertical line of the DOS character set. These columns frame the fields, so the
  // class letter at 46 stands between the lines at 45 and 47.
  for (int col : {45, 47, 54, 57, 72}) EXPECT_EQ(status[static_cast<size_t>(col)], '\xB3') << col;

  // The door works in its own directory on the work drive.
  EXPECT_EQ(s.WorkDir, "D:\\KAVEL2.WRK");
  // Drive and node number make up both names: D: and node 2 give KAVEL2.WRK for the directory and
  // KAVEL2.SWP for the swap file beside it.
  EXPECT_EQ(s.SwapFile, "D:\\KAVEL2.SWP");
  EXPECT_EQ(dos::GetCurrentDir(), "D:\\KAVEL2.WRK");
  EXPECT_FALSE(s.RemoteActive);

  // The record is marked in the door until log-off.
  auto during = ControlRecordOf("JOHN DOE");
  // An assertion, not an expectation: the record is dereferenced next, so the test has to stop
  // here if there is none.
  ASSERT_TRUE(during);
  EXPECT_EQ(during->InDoor, 1);
  EXPECT_EQ(during->TimesUsed, 5);
  EXPECT_NE(Log().find("John Doe~Springfield [LOCAL] [KAVEL 1.9]"), std::string::npos) << Log();

  // Exit code 0 belongs to log-off with Q. The work directory has to be gone afterwards, although
  // it was the current directory during the session.
  EXPECT_EQ(LogOffNow('Q'), 0);
  EXPECT_FALSE(Exists(WorkDirNative()));
}

// Another way of arriving builds the launch itself: no drop file and no
// command line, only the board's settings read first. Start-up takes the
// caller, node and drive from the launch and gives it back completed.
TEST_F(SessionTest, ALaunchBuiltWithoutTheDropFileStartsTheSessionAndComesBackCompleted) {
  struct Case {
    const char* what;
    std::optional<uint8_t> doorVersion;  // the caller's KAVEL.CTL record, if any
    CallerStatus status;
  };
  const Case cases[] = {
      {"a new door user", std::nullopt, CallerCreated},
      {"a record of an older door", 0, CallerUpgraded},
      {"a known door user", 19, CallerFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshBoard();
    board.Drop.reset();
    // This asks whether a version is given, not whether it is nonzero. Version 0 is a real record
    // of an older door and must still be written; the empty case adds no record.
    if (c.doorVersion) {
      DoorUser known = KnownCaller();
      known.DoorVersion = *c.doorVersion;
      board.DoorUsers = {known};
    }
    WriteBoard();
    NewContext();

    Launch launch;
    // The name is given in lower case on purpose: the completed launch must bring it back as "John
    // Doe". Key is the upper-case form under which the record is stored.
    launch.Caller.Name = "john doe";
    launch.Caller.Key = "JOHN DOE";
    launch.Caller.Local = true;
    launch.Caller.PortSpeed = launch.Caller.ConnectSpeed = 115200;
    launch.Caller.TimeLimit = 30;
    launch.Node = 3;  // GT.CNF says 2: the launch's node is the one used
    // The drive letter is lower case here, while the work directory below is expected with a
    // capital D.
    launch.WorkDrive = "d:";
    launch.Line = DescribePortLine(1);
    Launch started;
    // The lambda returns nothing, so the completed launch is handed out through the captured
    // variable. If a step ends the call, RunToCallEnd gives an exit code and the assertion stops
    // before the launch is looked at.
    ASSERT_EQ(RunToCallEnd(ctx(),
                           [&] {
                             ReadEnvironment(ctx());
                             ReadHostConfig(ctx());
                             started = StartSession(ctx(), launch);
                           }),
              std::nullopt)
        << shown;

    EXPECT_EQ(started.Caller.Name, "John Doe");
    EXPECT_EQ(started.Caller.Class, 'B');
    EXPECT_EQ(started.Status, c.status);
    EXPECT_EQ(started.Node, 3);
    // Node 3 comes from the launch and the drive from its WorkDrive, so this one path shows that
    // both were taken over.
    EXPECT_EQ(ctx().session.WorkDir, "D:\\KAVEL3.WRK");
    EXPECT_EQ(ctx().session.TimeLimit, 30);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "a caller without ANSI gets no colours";
    EXPECT_NE(shown.find("Standby, John Doe. Initialising the door..."), std::string::npos) << shown;
    LogOffNow('Q');
    EXPECT_FALSE(Exists(work / "KAVEL3.WRK"));
  }
}

TEST_F(SessionTest, ACrashedRunsFilesAreClearedFromTheWorkDirectory) {
  board.DoorUsers.push_back(KnownCaller());
  WriteBoard();
  WriteFile(WorkDirNative() + "/MESSAGES.DAT", "left over");
  // A file inside a subdirectory shows that clearing stops at the files directly in the work
  // directory and does not descend.
  WriteFile(WorkDirNative() + "/SUB/KEEP", "a directory stays");
  ASSERT_EQ(Start(HostStarted), std::nullopt) << shown;
  EXPECT_FALSE(Exists(WorkDirNative() + "/MESSAGES.DAT"));
  EXPECT_TRUE(Exists(WorkDirNative() + "/SUB/KEEP"));
  LogOffNow('Q');
}

// The host's transfer list that a run of this node killed during a
// transfer left: gone before the new call can use it. One another node
// may still be sending with is left alone.
TEST_F(SessionTest, AKilledRunsTransferListIsRemovedAtTheNextStart) {
  struct Case {
    const char* what;
    std::string list;
    int age;  // seconds before now (negative: after the start)
    bool kept;
  };
  const std::string caller = "0000000176 B John Doe\r\n";
  // The path in the second line tells whose list it is: KAVEL2.WRK belongs to this node,
  // KAVEL3.WRK to another. The torn list breaks off before any path and is still expected to go.
  const std::vector<Case> cases = {
      {"a download's", caller + "0000012345 3 0 0 D:\\KAVEL2.WRK\\NONAME.QWK\r\n", 60, false},
      {"an upload's", caller + "0000000300 3 0 0 D:\\KAVEL2.WRK\\NONAME.REP\r\n", 60, false},
      {"a torn one", "0000000176 B Jo", 60, false},
      {"another node's", caller + "0000012345 3 0 0 D:\\KAVEL3.WRK\\NONAME.QWK\r\n", 60, true},
      {"one written since the start", caller + "0000012345 3 0 0 D:\\KAVEL2.WRK\\NONAME.QWK\r\n", -60, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FreshBoard();
    board.DoorUsers.push_back(KnownCaller());
    WriteBoard();
    const std::string list = Native(board.HostDir + "\\GT_XMIT.LST");
    WriteFile(list, k.list);
    // Age is subtracted, so 60 dates the list a minute back and -60 a minute ahead, which is later
    // than the start that follows.
    const timespec at{std::time(nullptr) - k.age, 0};
    const timespec times[2] = {at, at};
    // The times are set after the file is written, because writing would stamp it with the present
    // time. The array holds access time first and modification time second; both get the same
    // value.
    ASSERT_EQ(utimensat(AT_FDCWD, list.c_str(), times, 0), 0);
    ASSERT_EQ(Start(HostStarted), std::nullopt) << shown;
    EXPECT_EQ(Exists(list), k.kept);
    LogOffNow('Q');
  }
}

TEST_F(SessionTest, ProgramsOnThePathGiveArchiverAndProtocolLetters) {
  board.DoorUsers.push_back(KnownCaller());
  WriteBoard();
  AddPrograms({"arj", "lha", "hslink"});
  ASSERT_EQ(Start({"G", "D:"}), std::nullopt) << shown;
  const Session& s = ctx().session;
  // L comes with lha, A with arj and Z with PKZIP, which start-up cannot do without. The order of
  // the letters is part of what is checked.
  EXPECT_EQ(s.ArchiverLetters, "LAZ");
  EXPECT_EQ(s.ProtocolLetters, "HGXYBZ");
  // Both sides are put in upper case, so the comparison does not depend on the case in which the
  // path was stored.
  EXPECT_EQ(UpperText(s.ZipPath), UpperText(bin / "pkzip"));
  EXPECT_EQ(UpperText(s.LhaPath), UpperText(bin / "lha"));
  LogOffNow('Q');
}

TEST_F(SessionTest, DszStandsInForGszAndLharcIsPreferredToLha) {
  board.DoorUsers.push_back(KnownCaller());
  WriteBoard();
  // The fixture has gsz on the path from the beginning, so it must be taken away before dsz.com
  // can be chosen.
  RemoveProgram("gsz");
  AddPrograms({"dsz.com", "lha", "lharc"});
  ASSERT_EQ(Start(HostStarted), std::nullopt) << shown;
  EXPECT_EQ(UpperText(ctx().session.ZmodemPath), UpperText(bin / "dsz.com"));
  EXPECT_EQ(UpperText(ctx().session.LhaPath), UpperText(bin / "lharc"));
  // Two programs serve the same format here, yet L appears once. There is no A because arj was not
  // added.
  EXPECT_EQ(ctx().session.ArchiverLetters, "LZ");
  EXPECT_EQ(ctx().session.ProtocolLetters, "XYBZ");
  LogOffNow('Q');
}

TEST_F(SessionTest, SettingsTheBoardCannotServeFallBackToZAndAreStored) {
  DoorUser caller = KnownCaller();
  caller.Archiver = 'A';
  caller.Protocol = 'H';
  // 9000 is above what the board allows at a local speed, 4800, and must be cut down. The 20 per
  // packet is below its limit and must come through unchanged, so the limit is not simply copied
  // into the record.
  caller.MaxPerConference = 9000;
  caller.MaxPerPacket = 20;
  board.DoorUsers.push_back(caller);
  WriteBoard();
  ASSERT_EQ(Start(HostStarted), std::nullopt) << shown;
  // Counted instead of searched for, so that a warning given twice would fail as well.
  EXPECT_EQ(Count(shown, "WARNING: Your archiving method is not available"), 1u) << shown;
  EXPECT_EQ(Count(shown, "WARNING: Your transfer protocol is not available"), 1u);

  // Stored at the end of start-up, before any log-off.
  auto stored = ControlRecordOf("JOHN DOE");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Archiver, 'Z');
  EXPECT_EQ(stored->Protocol, 'Z');
  EXPECT_EQ(stored->MaxPerConference, 4800);  // the board's 100 at a local speed
  EXPECT_EQ(stored->MaxPerPacket, 20);
  LogOffNow('Q');

  // The next call has nothing to warn about.
  shown.clear();
  // The board is not written again, since that would put A and H back into the record. The second
  // start therefore reads what the first one stored.
  NewContext();
  ASSERT_EQ(Start(HostStarted), std::nullopt);
  EXPECT_EQ(shown.find("WARNING"), std::string::npos) << shown;
  LogOffNow('Q');
}

TEST_F(SessionTest, ArjOnThePathServesArchiverA) {
  DoorUser caller = KnownCaller();
  caller.Archiver = 'A';
  board.DoorUsers.push_back(caller);
  WriteBoard();
  AddPrograms({"arj"});
  ASSERT_EQ(Start(HostStarted), std::nullopt) << shown;
  EXPECT_EQ(shown.find("WARNING"), std::string::npos) << shown;
  // The stored choice stays A because arj is there to serve it; without arj the same setting falls
  // back to Z with a warning.
  EXPECT_EQ(ctx().control.Archiver, 'A');
  LogOffNow('Q');
}

TEST_F(SessionTest, SysopAndNetStatusAuthoritiesAreAcknowledged) {
  CallerIs("Rita Vance");
  DoorUser sysop;
  sysop.Name = "RITA VANCE";
  board.DoorUsers.push_back(sysop);
  board.Door.PersonalLines.push_back({"Rita Vance", 90, board.HostDir + "\\RITA"});
  WriteFile(Native(board.HostDir + "\\RITA") + "/.keep", "");
  // The letters FN return in the acknowledgement, after the $$ sign.
  board.Door.NetStatusLines.push_back({"Rita Vance", "FN"});
  WriteBoard();
  // The name after /LL: contains a space, so it arrives as two separate arguments, the way a
  // command line is split.
  ASSERT_EQ(Start({"I", "D:", "/LL:Rita", "Vance"}), std::nullopt) << shown;
  EXPECT_NE(shown.find("Sysop authorities acknowledged"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Net status authorities acknowledged: $$ FN  (Private Included)"),
            std::string::npos)
      << shown;
  LogOffNow('Q');
}

// Connection speeds on a line: the board's maxima grow with the speed.
TEST_F(SessionTest, BoardMaximaScaleWithTheConnectSpeed) {
  // The maxima are those for 2400 bps times speed / 2400, rounded down. At 300 that is an eighth:
  // 100 gives 12 and 500 gives 62. At 14400 it is six times, and a local call counts as 48 times.
  // In "38400,14400" the second number, the connect speed, decides.
  struct Case {
    std::string connection;
    uint16_t perConference, perPacket;
  } cases[] = {
      {"2400", 100, 500},
      {"300", 12, 62},
      {"38400,14400", 600, 3000},
      {"LOCAL", 4800, 24000},
  };
  board.DoorUsers.push_back(KnownCaller());
  board.Door.MaxPerConference = 100;
  board.Door.MaxPerPacket = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connection);
    PtyCaller caller;
    SetEnv("DOS_COM1", caller.slave);
    board.Drop->Connection = c.connection;
    WriteBoard();
    NewContext();
    ASSERT_EQ(Start(HostStarted), std::nullopt) << shown;
    EXPECT_EQ(ctx().config.BoardMaxPerConference, c.perConference);
    EXPECT_EQ(ctx().config.BoardMaxPerPacket, c.perPacket);
    // COM1 is mapped to a terminal in every case, the local one included, so it is the connection
    // text that decides whether the line is used.
    EXPECT_EQ(ctx().session.RemoteActive, c.connection != "LOCAL");
    caller.Drain();
    LogOffNow('Q');
  }
}

TEST_F(SessionTest, ScaledMaximaStopAtTheTopOfAWord) {
  board.DoorUsers.push_back(KnownCaller());
  // The product does not fit in 16 bits. If it wrapped, the limit would be 96000 - 65536 = 30464,
  // so the test expects it to stop at 65535.
  board.Door.MaxPerConference = 2000;  // 96000 at a local speed
  WriteBoard();
  ASSERT_EQ(Start(HostStarted), std::nullopt) << shown;
  EXPECT_EQ(ctx().config.BoardMaxPerConference, 65535);
  LogOffNow('Q');
}

TEST_F(SessionTest, RemoteCallerSeesTheGreetingOnTheLineAndTheSpeedOnTheStatusRow) {
  board.DoorUsers.push_back(KnownCaller());
  // The drop file gives the port speed first and the connect speed second; the status row and the
  // log show them the other way round.
  board.Drop->Connection = "19200,2400";
  WriteBoard();
  PtyCaller caller;
  SetEnv("DOS_COM1", caller.slave);
  ASSERT_EQ(Start(HostStarted), std::nullopt) << shown;
  EXPECT_TRUE(ctx().session.RemoteActive);
  const std::string& line = caller.Drain();
  EXPECT_NE(line.find("KAVEL 1.9"), std::string::npos) << line;
  EXPECT_NE(line.find("Standby, John Doe"), std::string::npos);
  // "2400:19200" centred in the 12 columns from 59.
  EXPECT_EQ(ScreenRowText(ctx(), StatusRowIndex).substr(59, 12), " 2400:19200 ");
  EXPECT_NE(Log().find("John Doe~Springfield [2400:19200] [KAVEL 1.9]"), std::string::npos) << Log();
  LogOffNow('Q');
}

// Each failure of start-up: the message (shown and logged), the exit code
// of the quit form, and nothing left behind.
TEST_F(SessionTest, EveryStartUpFailureIsFatalAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    // Runs after the board has been reset and before it is written to disk, so a case can change
    // board settings as well as files, programs and the environment.
    std::function<void(SessionTest&)> prepare;
    std::string message;
    // The Linux facts after the message in the log, and a line after it.
    std::string facts = "";
    std::string note = "";
  };
  // The expected hash is computed by the fixture from the upper-case name, while the message shows
  // the name itself as "Nobody Here".
  const std::string unknownHash = HexWord(fixture::UserNameHash("NOBODY HERE"));
  std::vector<Case> cases = {
      {"unknown caller", [](SessionTest& t) { t.CallerIs("nobody here"); },
       "Cannot find user [Nobody Here] hash code [" + unknownHash + "]"},
      {"no password file", [](SessionTest& t) { t.board.WritePasswords = false; },
       "Cannot find file [GTPASSWD.BBS]"},
      {"sysop base not a conference",
       [](SessionTest& t) { t.board.Host.SysopBase = t.board.HostDir + "\\NOWHERE"; },
       "Sysop message base [C:\\GT\\NOWHERE] not specified as a conference"},
      {"no PKZIP", [](SessionTest& t) { t.RemoveProgram("pkzip"); }, "PKZIP.EXE not found in DOS path"},
      {"no PKUNZIP", [](SessionTest& t) { t.RemoveProgram("pkunzip"); },
       "PKUNZIP.EXE not found in DOS path"},
      {"no Z-modem program", [](SessionTest& t) { t.RemoveProgram("gsz"); },
       "GSZ.EXE, DSZ.EXE or DSZ.COM not found in DOS path"},
      {"work drive not mapped", [](SessionTest& t) { t.SetEnv("DOS_DRIVE_D", std::nullopt); },
       "Cannot access work directory [D:\\KAVEL2.WRK]", "",
       "Drive D: is not mapped: set DOS_DRIVE_D to the Linux directory (an absolute path) that stands for it"},
      {"work directory name taken by a file",
       [](SessionTest& t) { WriteFile(t.WorkDirNative(), "not a directory"); },
       "Cannot access work directory [D:\\KAVEL2.WRK]", " (" + WorkDirNative() + ": Not a directory)"},
      {"control file of another revision",
       [](SessionTest& t) {
         t.board.WriteControlFile = true;
         // The length is given explicitly: ten characters of text and the closing Ctrl-Z, the DOS
         // end-of-file mark. The message shows the revision without that mark.
         t.board.ControlRevision = std::string("Revision 6\x1A", 11);
       },
       "KAVEL.CTL found [Revision 6] expected [Revision 7]"},
      {"COM port not there",
       [](SessionTest& t) {
         // The port is opened for a remote call, so the connection must be something other than
         // LOCAL for this failure to be reached.
         t.board.Drop->Connection = "2400";
         t.SetEnv("DOS_COM1", t.root / "no-such-tty");
       },
       "Cannot open [COM1] at [2400bps] - UART not responding",
       " (" + (root / "no-such-tty") + ": No such file or directory)"},
  };

  // Every failure is run twice because the first argument changes the exit code: the dot ends with
  // 0 and H with 1.
  for (bool goodbye : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (goodbye ? "" : ", option H"));
      // A board of its own for each case, on the same drives.
      FreshBoard();
      board.DoorUsers = {KnownCaller()};
      // These two lines undo what an earlier case may have left outside the board: the COM1
      // mapping to a missing terminal, and the plain file that occupied the work directory's name.
      SetEnv("DOS_COM1", std::nullopt);
      std::remove(WorkDirNative().c_str());
      c.prepare(*this);
      WriteBoard();
      // Taken after the board is written and before the start, so any byte the door changes shows
      // up in the comparison below.
      const std::string controlBefore = ReadFile(Native(board.HostDir + "\\KAVEL.CTL"));

      NewContext();
      // Without this the message of the previous case could satisfy the search.
      shown.clear();
      EXPECT_EQ(Start({goodbye ? "." : "H", "D:"}), goodbye ? 0 : 1);
      EXPECT_NE(Unbroken(shown).find("Fatal Error: " + c.message), std::string::npos) << shown;
      // The log line is compared with its line end, so nothing may follow the message except the
      // expected facts. The screen is searched for the message alone, with its line breaks taken
      // out first.
      const std::string fatalLine = "Fatal Error: " + c.message + c.facts + "\r\n";
      EXPECT_NE(Log().find(fatalLine), std::string::npos) << Log();
      if (!c.note.empty()) {
        EXPECT_GT(Log().find(c.note + "\r\n"), Log().find(fatalLine)) << Log();
        EXPECT_NE(Unbroken(shown).find(c.note), std::string::npos) << shown;
      }
      EXPECT_NE(Log().find("Q)uit"), std::string::npos);

      // A failed start must also put back the current directory and hold no lock on the control
      // file, or the next program or node would be hindered.
      EXPECT_EQ(dos::GetCurrentDir(), ctx().session.StartDir);
      EXPECT_TRUE(ControlFileLockable());
      // In this case the name belongs to a file the door did not create, so cleaning up must leave
      // it there with its contents. In the other cases nothing may exist under that name.
      if (std::string(c.what) == "work directory name taken by a file")
        EXPECT_EQ(ReadFile(WorkDirNative()), "not a directory");
      else
        EXPECT_FALSE(Exists(WorkDirNative()));
      // A caller's record is never left marked as in the door, and a file
      // of another revision is not touched.
      std::string controlAfter = ReadFile(Native(board.HostDir + "\\KAVEL.CTL"));
      if (std::string(c.what) == "control file of another revision") {
        EXPECT_EQ(controlAfter, controlBefore);
      } else {
        // John Doe's record is looked up in every case, including the one where the caller is
        // someone else, and must be present and unmarked.
        auto record = ControlRecordOf("JOHN DOE");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->InDoor, 0);
      }
    }
  }
}

}  // namespace
}  // namespace kavel::test
