// Prepack runs that cannot deliver: a download directory that is missing
// or is a file, a copy that runs out of disk, and the exit code that tells
// the sysop's script a run failed.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "door/core/fatal_error.h"
#include "door/download/download_command.h"
#include "door/startup/call_end.h"
#include "door/startup/main_menu.h"
#include "tests/support/caller_harness.h"
#include "tests/support/door_context.h"
#include "tests/support/sending_board.h"
#include "tests/support/shell_command.h"
#include "tests/support/standin_run.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct PrepackFailure : SendingTest {
  PrepackFailure() {
    board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
    board.Host.UploadDir = "C:\\UPLOADS";
  }

  // The caller's join of conference 1.
  fixture::Join& CallerJoin() {
    for (fixture::Join& j : board.Conferences.front().Joins)
      if (j.UserName == CallerFullName) return j;
    throw std::runtime_error("the caller has no join");
  }

  // Names and bytes of the saved pointer files (KAVELUSR).
  std::string SettingsFiles() {
    const std::string dir = board.Native(board.SharedDir() + "\\KAVELUSR");
    std::string all;
    for (const std::string& name : FileNames(dir)) all += name + ":" + ReadFile(dir + "/" + name) + "\n";
    return all;
  }

  // The caller's download counters in KAVEL.CTL: KbDownloaded and
  // LastDownload (the rest changes at every start and log-off).
  std::string DownloadCounters() {
    const std::string record = ControlFileBytes().substr(ctx().board.ControlRecordNumber * 96, 96);
    return record.substr(50, 4) + record.substr(62, 4);
  }

  size_t GeneralMessages() const {
    return ReadFile(board.Native(board.Conferences.front().Dir + "\\MESSAGE.CTL")).size() / 128 - 1;
  }

  // COMSPEC for a disk that fills up after `blocks` 512-byte blocks of any
  // one file: the command stand-in under a file-size limit.
  std::string FullDiskCopy(int blocks) {
    const std::string path = root / "fullcopy";
    WriteFile(path, "#!/bin/sh\ntrap '' XFSZ\nulimit -f " + std::to_string(blocks) + "\nexec '" +
                        std::string(KAVEL_BIN_DIR) + "/command' \"$@\"\n");
    chmod(path.c_str(), 0755);
    return path;
  }
};

// The packet goes to the file "Writing File:" names; a download directory
// that is missing or is a file fails, naming it, and commits nothing.
TEST_F(PrepackFailure, DownloadDirectoryMustExistAndBeADirectory) {
  struct Case {
    const char* name;
    std::string dir;     // as the sysop gives it on the command line
    std::string native;  // what the directory stands for
    bool delivered;
    const char* problem;  // what the message says of the directory
  } cases[] = {
      {"DOS path of a directory", "C:\\QWK", root / "QWK", true, ""},
      {"native path of a directory", root / "QWK", root / "QWK", true, ""},
      {"DOS path that does not exist", "C:\\GT\\NOPE", root / "GT/NOPE", false, "does not exist"},
      {"native path that does not exist", root / "nope", root / "nope", false, "does not exist"},
      {"DOS path of a file", "C:\\QWK\\README.TXT", root / "QWK/README.TXT", false, "is not a directory"},
      {"native path of a file", root / "QWK/README.TXT", root / "QWK/README.TXT", false, "is not a directory"},
      {"unmapped drive", "Q:\\QWK", "", false, "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBoard();
    ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", c.dir}));
    const std::string hostBefore = HostUserBytes();
    const std::string countersBefore = DownloadCounters();
    const std::string settingsBefore = SettingsFiles();
    const size_t logBefore = Log().size();
    shown.clear();

    ASSERT_EQ(Run([](Context& x) { MenuAndLogOff(x); }), c.delivered ? 0 : 4) << shown;

    const std::string shownDir = Upper(c.dir);
    EXPECT_TRUE(Has(shown, "Writing File: " + shownDir + "\\NONAME.QWK")) << shown;
    if (c.delivered) {
      EXPECT_EQ(ReadFile(c.native + "/NONAME.QWK").substr(0, 2), "PK") << shown;
      EXPECT_EQ(CallerLastRead(), Messages);
      std::remove((c.native + "/NONAME.QWK").c_str());
      continue;
    }
    const std::string warning = "WARNING: Download directory [" + shownDir + "] " + c.problem;
    EXPECT_TRUE(Has(shown, warning)) << shown;
    EXPECT_TRUE(Has(shown, "WARNING: NONAME.QWK file download failed")) << shown;
    const std::string log = Log().substr(logBefore);
    EXPECT_TRUE(Has(log, warning)) << log;
    EXPECT_FALSE(Has(log, "Transmitted")) << log;
    if (!c.native.empty()) {
      struct stat st;
      bool isFile = stat(c.native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
      EXPECT_EQ(isFile, std::string(c.problem) == "is not a directory") << "no file named like the directory";
      if (isFile) {
        EXPECT_EQ(ReadFile(c.native), "Packets land here.\r\n");
      }
    }
    EXPECT_EQ(CallerLastRead(), 0);
    EXPECT_TRUE(HostUserBytes() == hostBefore);
    EXPECT_TRUE(DownloadCounters() == countersBefore);
    EXPECT_EQ(SettingsFiles(), settingsBefore) << "no pointers were saved";
  }
}

// A disk that fills up during the local copy: the download commits
// nothing and leaves no cut packet; the upload posts nothing.
TEST_F(PrepackFailure, CopyOntoAFullDiskIsAFailedTransfer) {
  // Room for one 512-byte block; the packet and the REP are bigger.
  SetEnv("COMSPEC", FullDiskCopy(1));
  board.AddFile("C:\\UPLOADS\\NONAME.REP", MakeZip({{"NONAME.MSG", ReplyFile("From the REP", 8)}}));
  WriteBoard();

  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", "C:\\QWK"}));
  const std::string hostBefore = HostUserBytes();
  const std::string countersBefore = DownloadCounters();
  ASSERT_EQ(Run([](Context& x) { MenuAndLogOff(x); }), 4) << shown;
  EXPECT_TRUE(Has(shown, "WARNING: NONAME.QWK file download failed")) << shown;
  EXPECT_FALSE(Exists(root / "QWK/NONAME.QWK")) << "a cut packet is left";
  EXPECT_FALSE(Has(Log(), "Transmitted")) << Log();
  EXPECT_EQ(CallerLastRead(), 0);
  EXPECT_TRUE(HostUserBytes() == hostBefore);
  EXPECT_TRUE(DownloadCounters() == countersBefore);

  shown.clear();
  const size_t before = GeneralMessages();
  ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
  const size_t logBefore = Log().size();
  ASSERT_EQ(Run([](Context& x) { MenuAndLogOff(x); }), 4) << shown;
  EXPECT_TRUE(Has(shown, "WARNING: NONAME.REP file upload failed")) << shown;
  EXPECT_FALSE(Has(Log().substr(logBefore), "Received")) << Log();
  EXPECT_EQ(GeneralMessages(), before);
}

// A /PD of the built door whose drive under `dir` (native) is full: a
// small tmpfs mounted there in a mount namespace of its own, holding what
// the directory held, filled up. Its output ends in "exit " + the code;
// it says "no-mount" where the system lets no tmpfs be made.
ShellResult PrepackOnAFullDrive(const std::string& dir, const std::string& kept) {
  std::string door = ShellQuoted(KAVEL_BIN_DIR "/kavel");
  for (const char* arg : {".", "D:", "/PD:John", "Doe", "C:\\QWK"}) door += " " + ShellQuoted(arg);
  const std::string script =
      "mkdir -p " + ShellQuoted(dir) + " && cp -a " + ShellQuoted(dir + "/.") + " " + ShellQuoted(kept) +
      " && mount -t tmpfs -o size=64k tmpfs " + ShellQuoted(dir) + " 2>/dev/null || { echo no-mount; exit 0; }; " +
      "cp -a " + ShellQuoted(kept + "/.") + " " + ShellQuoted(dir) + " || exit 1; dd if=/dev/zero of=" +
      ShellQuoted(dir + "/FILL") + " bs=4k 2>/dev/null; " + door + " </dev/null; echo \"exit $?\"";
  return RunShell("unshare -rm sh -c " + ShellQuoted(script) + " 2>/dev/null || echo no-mount");
}

// A drive full for real under the download directory, or under the data
// directory when the commit writes the caller's saved pointers there: the
// run fails with 4, no packet is left to be fetched and counted twice,
// the pointers stay, and the summary and the log name the system's reason.
TEST_F(PrepackFailure, AFullDriveFailsTheRunWithItsReasonAndLeavesNoPacket) {
  const std::string qwk = root / "QWK";
  const std::string settings = board.Native(board.SharedDir() + "\\KAVELUSR");
  struct Case {
    const char* name;
    std::string dir;  // whose drive is full
    std::string summary;
    std::vector<std::string> logged;  // in this order
  } cases[] = {
      {"download drive", qwk,
       "no packet: the packet was not copied whole into C:\\QWK (" + qwk + "): command: cannot write " + qwk +
           "/NONAME.QWK: No space left on device\n",
       {"NONAME.QWK not copied into C:\\QWK (" + qwk + ")",
        "command: cannot write " + qwk + "/NONAME.QWK: No space left on device", "Prepack download for John Doe"}},
      {"data drive at the commit", settings,
       ".CTL: No space left on device); the packet was removed from C:\\QWK (" + qwk +
           "), and the next one brings its messages again\n",
       {"Packet copied to C:\\QWK\\NONAME.QWK", "I/O error [39] on file [C:\\GT\\KAVELUSR\\",
        ".CTL: No space left on device)", "Removed C:\\QWK\\NONAME.QWK (" + qwk + "/NONAME.QWK): the download does not count",
        "Prepack download for John Doe: no packet: the pointers could not be saved: I/O error [39]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBoard();
    const std::string settingsBefore = SettingsFiles();
    const std::string logPath = HostFile("KAVEL2.LOG");
    const size_t logBefore = Exists(logPath) ? ReadFile(logPath).size() : 0;
    TempDir kept;
    const ShellResult run = PrepackOnAFullDrive(c.dir, kept.path());
    if (Has(run.out, "no-mount")) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_TRUE(run.out.ends_with("exit 4\n")) << run.out;
    EXPECT_TRUE(Has(run.out, c.summary + "exit 4\n")) << run.out;
    EXPECT_EQ(FileNames(qwk), std::vector<std::string>{"README.TXT"});
    EXPECT_EQ(CallerLastRead(), 0);
    EXPECT_EQ(SettingsFiles(), settingsBefore);
    const std::string log = ReadFile(logPath).substr(logBefore);
    size_t at = 0;
    for (const std::string& line : c.logged) {
      at = log.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
  }
}

// A download directory the door's user may not write to: the copy's
// reason is the system's.
TEST_F(PrepackFailure, AReadOnlyDownloadDirectoryIsNamedWithItsReason) {
  const std::string qwk = root / "QWK";
  if (geteuid() == 0) {
    // Root writes anywhere: the copy runs as nobody, who may read the
    // packet but not write into C:\QWK.
    const std::string path = root / "nobodycopy";
    WriteFile(path, "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                        std::string(KAVEL_BIN_DIR) + "/command' \"$@\"\n");
    chmod(path.c_str(), 0755);
    if (!Has(RunShell(ShellQuoted(path) + " /c copy 2>/dev/null").out, "Required parameter missing"))
      GTEST_SKIP() << "the copy cannot be run as nobody here";
    SetEnv("COMSPEC", path);
    chmod(root.path().c_str(), 0755);
    chmod(work.path().c_str(), 0755);
  }
  WriteBoard();
  chmod(qwk.c_str(), 0555);
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", "C:\\QWK"}));
  const size_t logBefore = Log().size();
  std::string summary;
  const std::optional<int> code = Run([&](Context& x) { throw DoorExit{RunMainMenu(x, &summary)}; });
  chmod(qwk.c_str(), 0755);
  ASSERT_EQ(code, ExitPrepackFailed) << shown;
  const std::string reason = "command: cannot create " + qwk + "/NONAME.QWK: Permission denied";
  EXPECT_EQ(summary, "Prepack download for John Doe: no packet: the packet was not copied whole into C:\\QWK (" +
                         qwk + "): " + reason + "\n");
  EXPECT_TRUE(Has(Log().substr(logBefore), reason + "\r\n")) << Log();
  EXPECT_EQ(CallerLastRead(), 0);
}

// A tagged file that does not fit after the packet did: the send failed,
// so the packet already copied is taken back and the file stays tagged.
TEST_F(PrepackFailure, APacketCopiedBeforeAFailedTaggedFileIsTakenBack) {
  SetEnv("COMSPEC", FullDiskCopy(8));  // the packet's 1-2 K fit, 10 K do not
  board.AddFile("C:\\FILES\\BIG.ZIP", std::string(10240, 'B'));
  board.AddFile("C:\\GT\\GT_TAG.LST", "00010240 C:\\FILES\\BIG.ZIP\r\n");
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", "C:\\QWK"}));
  ctx().session.Opt.TaggedFiles = true;
  const size_t logBefore = Log().size();
  std::string summary;
  ASSERT_EQ(Run([&](Context& x) { throw DoorExit{RunMainMenu(x, &summary)}; }), ExitPrepackFailed) << shown;
  const std::string qwk = root / "QWK";
  EXPECT_EQ(summary, "Prepack download for John Doe: no packet: the packet was not copied whole into C:\\QWK (" +
                         qwk + "): command: cannot write " + qwk + "/BIG.ZIP: File too large\n");
  EXPECT_EQ(FileNames(qwk), std::vector<std::string>{"README.TXT"});
  const std::string log = Log().substr(logBefore);
  EXPECT_TRUE(Has(log, "C:\\FILES\\BIG.ZIP not copied into C:\\QWK (" + qwk + ")\r\n")) << log;
  EXPECT_TRUE(Has(log, "Removed C:\\QWK\\NONAME.QWK (" + qwk + "/NONAME.QWK): the download does not count")) << log;
  EXPECT_TRUE(Exists(HostFile("GT_TAG.LST")));
  EXPECT_EQ(CallerLastRead(), 0);
}

// A copy that ends with 0 but leaves the REP cut short is the failed
// upload it is, not a packet for the archiver to fail on.
TEST_F(PrepackFailure, AnUploadCopyCutShortIsAFailedUpload) {
  const std::string path = root / "shortcopy";
  WriteFile(path, "#!/bin/sh\n'" + std::string(KAVEL_BIN_DIR) +
                      "/command' \"$@\" || exit $?\nfor target; do :; done\ntruncate -s 100 \"$target\"\n");
  chmod(path.c_str(), 0755);
  SetEnv("COMSPEC", path);
  board.AddFile("C:\\UPLOADS\\NONAME.REP", MakeZip({{"NONAME.MSG", ReplyFile("From the REP", 8)}}));
  WriteBoard();
  const size_t before = GeneralMessages();

  ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
  const size_t logBefore = Log().size();
  ASSERT_EQ(Run([](Context& x) { MenuAndLogOff(x); }), 4) << shown;
  EXPECT_TRUE(Has(shown, "WARNING: NONAME.REP file upload failed")) << shown;
  EXPECT_FALSE(Has(shown, "Decompression program exited")) << shown;
  EXPECT_FALSE(Has(Log().substr(logBefore), "Received")) << Log();
  EXPECT_EQ(GeneralMessages(), before);
}

// The caller's saved pointers (what R)ecover returns to) are written
// before the pointers move: when they cannot be, the packet was delivered
// but nothing is committed or counted, and the download has failed.
TEST_F(PrepackFailure, SavedPointersThatCannotBeWrittenFailTheDownload) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PD:John", "Doe", "C:\\QWK"}));
  const std::string dir = board.Native(ctx().session.Host.DataDir + "\\KAVELUSR");
  std::filesystem::remove_all(dir);
  WriteFile(dir, "a file where the directory was");
  const std::string hostBefore = HostUserBytes();
  const std::string countersBefore = DownloadCounters();

  ASSERT_EQ(Run([](Context& x) { MenuAndLogOff(x); }), 4) << shown;
  EXPECT_TRUE(Has(shown, "WARNING: NONAME.QWK file download failed")) << shown;
  EXPECT_TRUE(Has(Log(), "I/O error [3] on file [")) << Log();
  EXPECT_EQ(CallerLastRead(), 0);
  EXPECT_TRUE(HostUserBytes() == hostBefore);
  EXPECT_TRUE(DownloadCounters() == countersBefore);
}

// Prepack runs end with 4 when they fail; every other run keeps the exit
// codes the host relies on.
TEST_F(PrepackFailure, ExitCodes) {
  const std::vector<std::string> down = {".", "D:", "/PD:John", "Doe", "C:\\QWK"};
  const std::vector<std::string> up = {".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"};
  auto rep = [](std::string bytes) {
    return [bytes](PrepackFailure& t) { t.board.AddFile("C:\\UPLOADS\\NONAME.REP", bytes); };
  };
  auto fatal = [](Context& x) { FatalError(x, "Something broke"); };
  std::string otherBoard = ReplyFile("From the REP");
  std::memcpy(otherBoard.data(), "OTHERS", 6);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(PrepackFailure&)> setUp;
    std::function<void(Context&)> run;
    int code;
    const char* shows;  // what tells the outcome
  } cases[] = {
      {"download delivered", down, {}, MenuAndLogOff, 0, "Packet copied to"},
      {"download, option H", {"H", "D:", "/PD:John", "Doe", "C:\\QWK"}, {}, MenuAndLogOff, 1, "Packet copied to"},
      {"no new mail is no failure", down, [](PrepackFailure& t) { t.CallerJoin().LastRead = Messages; },
       MenuAndLogOff, 0, "SORRY: No new messages are available"},
      {"compression failed", down, {},
       [](Context& x) {
         x.session.ZipPath = "/bin/false";
         MenuAndLogOff(x);
       },
       4, "Compression program exited with errorlevel 1"},
      {"download directory missing", {".", "D:", "/PD:John", "Doe", "C:\\NOPE"}, {}, MenuAndLogOff, 4,
       "WARNING: NONAME.QWK file download failed"},
      {"download refused for time", down, {},
       [](Context& x) {
         x.session.TimeLimit = 0;
         x.terminal.LastClockMinute = 0xFFFF;
         MenuAndLogOff(x);
       },
       4, "SORRY: There is insufficient time for the download"},
      {"upload read", up, rep(MakeZip({{"NONAME.MSG", ReplyFile("From the REP")}})), MenuAndLogOff, 0,
       "Expanding REP packet..."},
      {"no REP waiting is nothing to do", up, {}, MenuAndLogOff, 0, "No reply packet waiting in C:\\UPLOADS"},
      {"upload directory missing", {".", "D:", "/PU:John", "Doe", "C:\\NOPE"}, {}, MenuAndLogOff, 4,
       "WARNING: Upload directory [C:\\NOPE] does not exist"},
      {"upload directory is a file", {".", "D:", "/PU:John", "Doe", "C:\\QWK\\README.TXT"}, {}, MenuAndLogOff, 4,
       "WARNING: Upload directory [C:\\QWK\\README.TXT] is not a directory"},
      {"REP that does not expand", up, rep("PK\x03\x04 not a zip archive"), MenuAndLogOff, 4,
       "Decompression program exited with errorlevel"},
      {"REP without its message file", up, rep(MakeZip({{"OTHER.TXT", "x"}})), MenuAndLogOff, 4,
       "Your uploaded packet contains no NONAME.MSG"},
      {"REP of another board", up, rep(MakeZip({{"NONAME.MSG", otherBoard}})), MenuAndLogOff, 4,
       "Incorrect header in NONAME.MSG"},
      {"fatal error in a prepack run", down, {}, fatal, 4, "Fatal Error: Something broke"},
      {"fatal error in a local logon", {".", "D:", "/LL:John", "Doe"}, {}, fatal, 0, "Fatal Error: Something broke"},
      {"fatal error in a host-started call", {".", "D:"}, {}, fatal, 0, "Fatal Error: Something broke"},
      {"fatal error, option H", {"H", "D:"}, {}, fatal, 1, "Fatal Error: Something broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.Files.clear();
    board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
    CallerJoin().LastRead = 0;
    if (c.setUp) c.setUp(*this);
    std::remove((root / "UPLOADS/NONAME.REP").c_str());
    WriteBoard();
    ASSERT_TRUE(Start(c.args));
    shown.clear();
    EXPECT_EQ(Run(c.run), c.code) << shown;
    EXPECT_TRUE(Has(shown, c.shows)) << shown;
  }
}

// A nightly /PU with nothing uploaded is no failure: the screen and the
// log say where the door looked, the Linux path included.
TEST_F(PrepackFailure, NoReplyPacketWaitingIsNothingToDo) {
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
  const size_t logBefore = Log().size();
  shown.clear();
  ASSERT_EQ(Run([](Context& x) { MenuAndLogOff(x); }), 0) << shown;
  const std::string facts = (root / "UPLOADS") + " holds no NONAME.REP";
  EXPECT_TRUE(Has(shown, "No reply packet waiting in C:\\UPLOADS")) << shown;
  EXPECT_TRUE(Has(shown, facts)) << shown;
  EXPECT_FALSE(Has(shown, "upload failed")) << shown;
  const std::string log = Log().substr(logBefore);
  EXPECT_TRUE(Has(log, "No reply packet waiting in C:\\UPLOADS (" + facts + ")")) << log;
  EXPECT_FALSE(Has(log, "U)pload")) << "nothing was started";
}

// The built door, as cron would run it into a directory that is not there.
TEST_F(PrepackFailure, TheDoorProgramReportsAMissingDownloadDirectory) {
  WriteBoard();
  CallerHarness door(CallerHarness::Line::None);
  PassEnv(door);
  door.SetEnv("COMSPEC", "");
  door.StartProgram(KAVEL_BIN_DIR "/kavel", {".", "D:", "/PD:John", "Doe", "C:\\GT\\NOPE"});
  door.CloseLocal();
  int code = -1;
  ASSERT_TRUE(door.WaitExit(60000, code)) << door.Transcript();
  EXPECT_EQ(code, 4) << door.Transcript();
  EXPECT_TRUE(Has(door.Transcript(), "WARNING: Download directory [C:\\GT\\NOPE] does not exist"))
      << door.Transcript();
  EXPECT_FALSE(Exists(root / "GT/NOPE"));
  EXPECT_EQ(CallerLastRead(), 0);
}

}  // namespace
}  // namespace kavel::test
