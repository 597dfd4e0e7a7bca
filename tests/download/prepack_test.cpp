// Downloads and uploads without a caller: the packet is packed by the PKZIP
// stand-in and copied out by the command interpreter's copy; a REP is
// copied in and expanded by the archiver its first byte names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "door/core/download_state.h"
#include "door/core/fatal_error.h"
#include "door/data/packet_format_file.h"
#include "door/download/bluewave_name.h"
#include "door/download/download_command.h"
#include "door/download/packet_builder.h"
#include "door/download/packet_sender.h"
#include "door/records/text_helpers.h"
#include "door/startup/call_end.h"
#include "door/startup/early_phase.h"
#include "door/startup/start_session.h"
#include "door/terminal/clock.h"
#include "door/upload/rep_receive.h"
#include "tests/support/caller_harness.h"
#include "tests/support/sending_board.h"
#include "tests/support/shell_command.h"
#include "tests/support/standin_run.h"
#include "tests/support/terminal_fixture.h"

namespace kavel::test {
namespace {

// Runs the door's startup and download in the test process with no caller on a line, and looks for
// the packet in C:\QWK. A test writes the board first, then starts the session, then calls the
// download through Run, because startup reads what the board wrote. Results are checked in four
// places: the screen text gathered in shown, the log, the host's files and the caller's last-read
// pointer, which may move only when the copy has worked. The last test starts the built program
// instead, once for a download and once for an upload.
bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// What a program writes on standard output.
std::string CaptureOutput(const std::vector<std::string>& argv) {
  std::string command;
  // Each argument is quoted by itself, so a path with a blank in it stays one word.
  for (const std::string& a : argv) command += ShellQuoted(a) + " ";
  // The exit code is not passed on; a lister that fails shows up as names missing from its output.
  return RunShell(command + "2>/dev/null").out;
}

struct Prepack : SendingTest {
  // The prepack directory C:\QWK, as a sysop names it on the command line.
  struct OutDir {
    // The same directory as outDos, in the host system's spelling: the door is given the DOS name
    // and the checks use this one, so the two must change together.
    std::string native;
    std::string operator/(const std::string& name) const { return native + "/" + name; }
  } out;
  const std::string outDos = "C:\\QWK";
  // Lasts for one test. Unpacking a second archive in the same test would leave the first one's
  // members in the list as well.
  TempDir unpacked;

  Prepack() {
    out.native = root / "QWK";
    board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
  }

  // The files of a ZIP archive, unpacked with Info-ZIP's unzip.
  std::vector<std::string> ZipMembers(const std::string& archive) {
    // The -o option makes unzip overwrite without asking, as nobody is there to answer.
    int code = RunIn(unpacked.path(), {"/usr/bin/unzip", "-qq", "-o", archive});
    EXPECT_EQ(code, 0) << archive;
    return FileNames(unpacked.path());
  }
};

TEST_F(Prepack, DownloadPacksCopiesOutAndCommits) {
  WriteBoard();
  const std::string controlBefore = ControlFileBytes();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
  ASSERT_EQ(CallerLastRead(), 0);

  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Sent); }), std::nullopt) << shown;

  EXPECT_TRUE(Has(shown, "Compressing QWK packet...")) << shown;
  // Nobody is there to begin the transfer or abort it.
  EXPECT_FALSE(Has(shown, "seconds to begin")) << shown;
  EXPECT_TRUE(Has(shown, "Packet copied to C:\\QWK\\NONAME.QWK")) << shown;
  ASSERT_TRUE(Exists(out / "NONAME.QWK")) << shown;
  EXPECT_EQ(ZipMembers(out / "NONAME.QWK"),
            (std::vector<std::string>{"001.NDX", "CONTROL.DAT", "DOOR.ID", "MESSAGES.DAT", "NONAME.PTR",
                                      "PERSONAL.NDX"}));
  // only the packet files went in: no list file, no earlier archive
  EXPECT_FALSE(Has(ReadFile(out / "NONAME.QWK"), "KAVEL.LST"));

  EXPECT_EQ(CallerLastRead(), Messages);
  EXPECT_NE(ControlFileBytes(), controlBefore);
  std::string log = Log();
  EXPECT_TRUE(Has(log, "Transmitted ")) << log;
  EXPECT_TRUE(Has(log, " bytes of [NONAME.QWK]")) << log;
  EXPECT_FALSE(Has(log, " cps")) << "a copy has no transfer speed\n" << log;
  EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
  EXPECT_FALSE(ctx().download.BuildNeeded);
  EXPECT_TRUE(ctx().download.LastTransferSucceeded);
}

// The caller's stored choice makes a /PD run write a Blue Wave packet:
// the four files and the pointer file, named for the day; the pointers
// commit as for QWK, after the copy only.
TEST_F(Prepack, BlueWaveDownloadPacksCopiesOutAndCommits) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
  SetPacketFormat(ctx(), PacketFormat::BlueWave);
  const std::string name = "NONAME." + std::string(WeekdayLetters(ClockNow(ctx()))) + "0";

  // A copy that fails commits nothing; the packet's digit is used.
  ctx().session.ShellPath = "/bin/false";
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Failed); }), std::nullopt) << shown;
  EXPECT_EQ(CallerLastRead(), 0);
  EXPECT_FALSE(Exists(out / name));

  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Sent); }), std::nullopt) << shown;
  EXPECT_TRUE(Has(shown, "Compressing Blue Wave packet...")) << shown;
  const std::string next = "NONAME." + std::string(WeekdayLetters(ClockNow(ctx()))) + "1";
  ASSERT_TRUE(Exists(out / next)) << shown;
  EXPECT_EQ(ZipMembers(out / next),
            (std::vector<std::string>{"NONAME.DAT", "NONAME.FTI", "NONAME.INF", "NONAME.MIX", "NONAME.PTR"}));
  EXPECT_EQ(CallerLastRead(), Messages);
  EXPECT_TRUE(Has(Log(), " bytes of [" + next + "]")) << Log();
}

// The clock moves a second on each reading, so a question that waits runs
// into the input time-out at once.
TEST_F(Prepack, ANewCallersLongHelpIsShownWholeWithoutAQuestion) {
  board.DoorUsers.clear();
  WriteBoard();
  TempDir doorDir;
  std::string section = "$newuser\r\n";
  for (int i = 1; i <= 40; ++i) section += "Welcome line " + std::to_string(i) + "\r\n";
  WriteFile(doorDir / "KAVELHLP.BBS", section + "$upgrade\r\nUpgraded\r\n");
  NewContext();
  FakeClock clock{ClockNow(ctx()), 1};
  ctx().terminal.ReadClock = [&clock] { return clock.Read(); };
  ASSERT_EQ(Run([&](Context& c) {
              const Launch launch = RunEarlyPhase(c, {".", "D:", "/PD:John", "Doe", outDos});
              c.session.DoorDir = doorDir.path() + "/";
              c.session.PrivateDir.clear();
              StartSession(c, launch);
            }),
            std::nullopt)
      << shown;
  EXPECT_TRUE(Has(shown, "Welcome line 40\r\n")) << shown;
  EXPECT_FALSE(Has(shown, "More?")) << shown;
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Sent); }), std::nullopt) << shown;
  EXPECT_TRUE(Exists(out / "NONAME.QWK")) << shown;
}

TEST_F(Prepack, FailedCopyCommitsNothingAndKeepsThePacketForAResend) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
  const std::string shell = ctx().session.ShellPath;
  ctx().session.ShellPath = "/bin/false";  // the copy fails
  const std::string hostBefore = HostUserBytes();
  const std::string controlBefore = ControlFileBytes();

  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Failed); }), std::nullopt) << shown;

  EXPECT_TRUE(Has(shown, "WARNING: NONAME.QWK file download failed")) << shown;
  EXPECT_EQ(CallerLastRead(), 0);
  EXPECT_EQ(HostUserBytes(), hostBefore);
  EXPECT_EQ(ControlFileBytes(), controlBefore);
  EXPECT_FALSE(Has(Log(), "Transmitted"));
  EXPECT_FALSE(Has(Log(), "Error [")) << "a local copy logs no transfer error";
  EXPECT_FALSE(ctx().download.LastTransferSucceeded);
  EXPECT_FALSE(ctx().download.BuildNeeded);
  EXPECT_TRUE(Exists(WorkDir() + "/NONAME.QWK"));
  // The saved pointers drafted while the copy ran are gone with it.
  for (const auto& e : std::filesystem::directory_iterator(board.Native(ctx().session.Host.DataDir + "\\KAVELUSR")))
    EXPECT_EQ(e.path().extension().string().find(".N"), std::string::npos) << e.path();

  // The next download resends the same packet, and this copy works.
  ctx().session.ShellPath = shell;
  shown.clear();
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Sent); }), std::nullopt) << shown;
  EXPECT_TRUE(Has(shown, "Your first download attempt was unsuccessful. Prepare to receive packet")) << shown;
  EXPECT_FALSE(Has(shown, "Compressing")) << "the packet is not built again";
  EXPECT_TRUE(Exists(out / "NONAME.QWK"));
  EXPECT_EQ(CallerLastRead(), Messages);
}

TEST_F(Prepack, RepeatedBuildsNameTheArchiveAfterTheBuildCount) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
  struct Case {
    uint16_t builtBefore;
    const char* name;
  } cases[] = {{0, "NONAME.QWK"}, {1, "NONAME.QW1"}, {2, "NONAME.QW2"}, {9, "NONAME.QW9"}, {10, "NONAME.QWK"}};
  for (const Case& c : cases) {
    ctx().download.PacketsBuilt = c.builtBefore;
    ASSERT_EQ(Run([](Context& x) {
                const PacketBuild build = BuildPacket(x);
                if (build.Result == BuildResult::Ready) { EXPECT_EQ(DeliverPacket(x, build).Outcome(), DownloadOutcome::Sent); }
              }),
              std::nullopt)
        << shown;
    EXPECT_TRUE(Exists(out / c.name)) << c.name << "\n" << shown;
    EXPECT_EQ(ctx().download.PacketName, c.name);
    ctx().download.PacketsBuilt = c.builtBefore;  // and the pointers back for the next build
    for (Conference& conf : ctx().conferences.Entries) conf.LastRead = conf.NewLastRead = 0;
  }
}

TEST_F(Prepack, ArjAndLzhPacketsHoldThePacketFiles) {
  struct Case {
    char archiver;
    std::vector<std::string> list;  // lists the archive on standard output
  } cases[] = {{'A', {"/usr/bin/arj", "l"}}, {'L', {"/usr/bin/lhasa", "l"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archiver);
    // Set before WriteBoard, since the session takes the archiver from the user record on disk.
    board.DoorUsers.front().Archiver = c.archiver;
    WriteBoard();
    ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
    ASSERT_EQ(ctx().control.Archiver, c.archiver) << "the board offers it";
    ASSERT_EQ(Run([](Context& x) { EXPECT_EQ(Download(x), DownloadOutcome::Sent); }), std::nullopt) << shown;
    ASSERT_TRUE(Exists(out / "NONAME.QWK")) << shown;
    std::vector<std::string> argv = c.list;
    argv.push_back(out / "NONAME.QWK");
    std::string listing = CaptureOutput(argv);
    // The listing is put in capitals first, so the case in which a lister prints the names does
    // not matter.
    for (const char* name : {"MESSAGES.DAT", "CONTROL.DAT", "DOOR.ID", "001.NDX", "NONAME.PTR"})
      EXPECT_TRUE(Has(UpperText(listing), name)) << name << "\n" << listing;
    EXPECT_EQ(CallerLastRead(), Messages);
    // Otherwise the ARJ packet would still be there to satisfy the Exists check of the LZH round.
    std::remove((out / "NONAME.QWK").c_str());
    shown.clear();
  }
}

TEST_F(Prepack, CompressionFailureIsReportedAndNothingSent) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
  // This program does nothing but exit with 1, the number expected on the screen and in the log.
  ctx().session.ZipPath = "/bin/false";
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Failed); }), std::nullopt) << shown;
  EXPECT_TRUE(Has(shown, "Compression program exited with errorlevel 1")) << shown;
  EXPECT_TRUE(Has(Log(), "Error [1] executing [ZIP]")) << Log();
  EXPECT_FALSE(Has(shown, "TRANSMIT"));
  // Unlike after a failed copy, there is no finished archive to resend, so the next download has
  // to build again.
  EXPECT_TRUE(ctx().download.BuildNeeded);
  EXPECT_EQ(CallerLastRead(), 0);
}

TEST_F(Prepack, NoTimeLeftRefusesThePacket) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
  ctx().session.TimeLimit = 0;
  // No minute of the day (0 to 1439) equals 0xFFFF, so the next clock reading is bound to differ
  // from it.
  ctx().terminal.LastClockMinute = 0xFFFF;
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Failed); }), std::nullopt) << shown;
  EXPECT_TRUE(Has(shown, "SORRY: There is insufficient time for the download")) << shown;
  EXPECT_FALSE(Has(shown, "TRANSMIT"));
  EXPECT_FALSE(Exists(out / "NONAME.QWK"));
  EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
  // The refusal comes after the build, so the packet counts as built although nothing was sent.
  EXPECT_FALSE(ctx().download.BuildNeeded);
  EXPECT_EQ(CallerLastRead(), 0);
}

// The host accounts for a transfer by GT_XMIT.LST: when it cannot be
// written, nothing is sent or committed, the run fails and its summary
// says why; the next D offers the same packet again.
TEST_F(Prepack, ATransferListThatCannotBeWrittenStopsTheDownload) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
  std::filesystem::create_directories(HostFile("GT_XMIT.LST"));  // a directory where the list goes
  const std::string hostBefore = HostUserBytes();
  const uint32_t lastDownload = ctx().control.LastDownload;  // log-off writes the rest of the record
  const size_t logBefore = Log().size();

  std::string summary;
  ASSERT_EQ(Run([&](Context& x) { throw DoorExit{RunMainMenu(x, &summary)}; }), ExitPrepackFailed) << shown;

  EXPECT_TRUE(Has(shown, "WARNING: NONAME.QWK file download failed")) << shown;
  EXPECT_FALSE(Has(shown, "Packet copied to")) << shown;
  EXPECT_FALSE(Exists(out / "NONAME.QWK"));
  EXPECT_EQ(CallerLastRead(), 0);
  EXPECT_EQ(HostUserBytes(), hostBefore);
  EXPECT_EQ(ctx().control.LastDownload, lastDownload);
  const std::string log = Log().substr(logBefore);
  EXPECT_TRUE(Has(log, "Transfer list [C:\\GT\\GT_XMIT.LST] could not be written (" + HostFile("GT_XMIT.LST") + ")"))
      << log;
  EXPECT_FALSE(Has(log, "Transmitted")) << log;
  EXPECT_EQ(summary, "Prepack download for John Doe: no packet: the host's transfer list C:\\GT\\GT_XMIT.LST (" +
                         HostFile("GT_XMIT.LST") + ") could not be written\n");
}

TEST_F(Prepack, AfterAnUnwrittenTransferListTheSamePacketIsOfferedAgain) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", outDos}));
  std::filesystem::create_directories(HostFile("GT_XMIT.LST"));
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Failed); }), std::nullopt) << shown;
  EXPECT_FALSE(ctx().download.BuildNeeded);
  ASSERT_FALSE(ctx().download.LastTransferSucceeded) << "the next D would ask whether to resend";

  std::filesystem::remove(HostFile("GT_XMIT.LST"));
  shown.clear();
  ASSERT_EQ(Run([](Context& c) { EXPECT_EQ(Download(c), DownloadOutcome::Sent); }), std::nullopt) << shown;
  EXPECT_TRUE(Has(shown, "Your first download attempt was unsuccessful. Prepare to receive packet")) << shown;
  EXPECT_TRUE(Exists(out / "NONAME.QWK"));
  EXPECT_EQ(CallerLastRead(), Messages);
  EXPECT_FALSE(Exists(HostFile("GT_XMIT.LST")));
}

// A failed prepack download's summary names what went wrong, and only a
// packet that counts stays in the download directory.
TEST_F(Prepack, TheSummarySaysWhyTheDownloadFailed) {
  struct Case {
    const char* name;
    const char* dir;  // the download directory on the command line
    std::function<void(Prepack&)> setUp;
    std::function<std::string(Prepack&)> summary;  // a regex of it
    bool counted = false;                          // the packet was delivered and committed
  } cases[] = {
      {"compression failed, and no download directory", "C:\\NOPE",
       [](Prepack& t) { t.ctx().session.ZipPath = "/bin/false"; },
       [](Prepack&) { return std::string("no packet: the packet could not be compressed \\(the log has the archiver's error\\)"); }},
      {"refused for time", "C:\\QWK",
       [](Prepack& t) {
         t.ctx().session.TimeLimit = 0;
         t.ctx().terminal.LastClockMinute = 0xFFFF;
       },
       [](Prepack&) {
         return std::string("no packet: the packet was refused, for too little time left or the day's download limit");
       }},
      {"copy failed", "C:\\QWK", [](Prepack& t) { t.ctx().session.ShellPath = "/bin/false"; },
       [](Prepack& t) {
         return "no packet: the packet was not copied whole into C:\\\\QWK \\(" + t.out.native +
                "\\): the copy ended with errorlevel 1";
       }},
      {"HS/Link brought no REP back", "C:\\QWK", [](Prepack& t) { t.ctx().control.Protocol = 'H'; },
       [](Prepack& t) {
         return "C:\\\\QWK\\\\NONAME\\.QWK \\(" + t.out.native +
                "/NONAME\\.QWK\\), 4 messages, [1-9][0-9]* bytes; the reply packet that came back could not be read "
                "\\(see above and the log\\)";
       },
       true},
      // last: the directory stays a file
      {"pointers not saved", "C:\\QWK",
       [](Prepack& t) {
         const std::string dir = t.board.Native(t.ctx().session.Host.DataDir + "\\KAVELUSR");
         std::filesystem::remove_all(dir);
         WriteFile(dir, "a file where the directory was");
       },
       [](Prepack& t) {
         return "no packet: the pointers could not be saved: I/O error \\[3\\] on file "
                "\\[C:\\\\GT\\\\KAVELUSR\\\\[0-9]+\\.CTL\\] \\(" +
                t.board.Native("C:\\GT") + "/KAVELUSR/[0-9]+\\.CTL: Not a directory\\); the packet was removed from "
                "C:\\\\QWK \\(" + t.out.native + "\\), and the next one brings its messages again";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((out / "NONAME.QWK").c_str());
    WriteBoard();
    ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", c.dir}));
    c.setUp(*this);
    std::string summary;
    EXPECT_EQ(Run([&](Context& x) { throw DoorExit{RunMainMenu(x, &summary)}; }), ExitPrepackFailed) << shown;
    const std::string pattern = "Prepack download for John Doe: " + c.summary(*this) + "\n";
    EXPECT_TRUE(std::regex_match(summary, std::regex(pattern))) << summary << pattern;
    EXPECT_EQ(Exists(out / "NONAME.QWK"), c.counted);
    shown.clear();
  }
}

// The built door, started as the sysop starts it: /PD writes the packet,
// /PU reads a REP back, each run ending by itself.
TEST_F(Prepack, TheDoorProgramPacksAndReadsBackThroughTheCopy) {
  WriteBoard();
  // Each call is a process of its own, so the download and the upload share only what is on disk.
  auto run = [&](const std::vector<std::string>& args) {
    CallerHarness door(CallerHarness::Line::None);
    PassEnv(door);
    door.SetEnv("COMSPEC", "");  // the door's own command beside it
    door.StartProgram(KAVEL_BIN_DIR "/kavel", args);
    door.CloseLocal();
    // A value no finished program returns, so a time-out fails the exit code check too.
    int code = -1;
    EXPECT_TRUE(door.WaitExit(60000, code)) << door.Transcript();
    EXPECT_EQ(code, 0) << door.Transcript() << door.Errors();
    return door.Transcript();
  };
  std::string shownDown = run({".", "D:", "/PD:John", "Doe", outDos});
  ASSERT_TRUE(Exists(out / "NONAME.QWK")) << shownDown;
  const std::vector<std::string> members = ZipMembers(out / "NONAME.QWK");
  EXPECT_NE(std::find(members.begin(), members.end(), "MESSAGES.DAT"), members.end());
  EXPECT_EQ(CallerLastRead(), Messages);

  // A reply packet made of what came down: the caller's reader would write
  // NONAME.MSG; here it is a header block alone, which posts nothing.
  std::string msg(128, ' ');
  // Six characters replace six blanks, which keeps the length at exactly one block of 128 bytes.
  msg.replace(0, 6, "NONAME");
  WriteFile(out / "MSG/NONAME.MSG", msg);
  // Run from inside MSG so that the archive holds the bare name NONAME.MSG without a directory.
  ASSERT_EQ(RunIn(out / "MSG", {"/usr/bin/zip", "-q", out / "NONAME.REP", "NONAME.MSG"}), 0);
  std::string shownUp = run({".", "D:", "/PU:John", "Doe", outDos});
  EXPECT_TRUE(Has(shownUp, "Expanding REP packet...")) << shownUp;
  EXPECT_FALSE(Has(shownUp, "upload failed")) << shownUp;
  EXPECT_FALSE(Has(shownUp, "Decompression")) << shownUp;
  EXPECT_FALSE(Has(shownUp, "contains no")) << shownUp;
  EXPECT_TRUE(Has(ReadFile(HostFile("KAVEL2.LOG")), "bytes of [NONAME.REP]"));
}

}  // namespace
}  // namespace kavel::test
