// kavel --check: each usual mistake of a new board is one problem on
// standard error, "PATH:LINE: message" with the Linux path of the file that
// holds it (or "kavel: message" for the environment), the reason and the
// fix where it is known; a good board is one line; nothing on disk changes.
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "door/records/control_record.h"
#include "door/startup/setup_check.h"
#include "tests/support/caller_harness.h"
#include "tests/support/sending_board.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The search moves on by one character after a hit, so overlapping hits count: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every file below the directories with its bytes and modification time.
std::map<std::string, std::string> Tree(const std::vector<std::string>& roots) {
  // Keyed by path, so two snapshots compare with ==. A file that was added, removed, changed or
  // rewritten with the same bytes makes them differ, the last through its modification time;
  // directories are in it by name alone.
  std::map<std::string, std::string> files;
  for (const std::string& root : roots)
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string path = e.path().string();
      files[path] = e.is_regular_file()
                        ? ReadFile(path) + "@" + std::to_string(fs::last_write_time(e).time_since_epoch().count())
                        : "dir";
    }
  return files;
}

// The number of the first line of a file that begins with `start`.
size_t LineOf(const std::string& path, const std::string& start) {
  // Lines count from 1, as in the report, and 0 means no line matched. getline leaves the carriage
  // return on the line, which does not matter when just the beginning is compared.
  std::istringstream in(ReadFile(path));
  std::string line;
  for (size_t n = 1; std::getline(in, line); ++n)
    if (line.starts_with(start)) return n;
  return 0;
}

// Most checks here run inside the test process through Check, which hands back the report's two
// streams as strings. The tests about file rights and about the program's exit code start a
// process of their own instead, because they need another user or the real command line.
class SetupCheckTest : public SendingTest {
 public:
  SetupCheckTest() {
    // The report calls this the TP download directory. The file added to it below gives the board
    // the directory itself, which the read-only case later takes the write permission from.
    board.Host.DownloadDir = "C:\\QWK";
    board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
    // Handed over at the call: the check does not depend on the
    // machine's /dev/ttyS0.
    SetEnv("DOS_COM1", "stdio");
    SetEnv("KVCALL_CONFIG", std::nullopt);  // no front end unless a test writes one
  }

  // The report as the program writes it; `problems` its count.
  SetupReportOutput Check(bool verbose = false) {
    // D: is the work drive argument, as on the command line. `problems` is overwritten at each
    // call, so it belongs to the latest report.
    const SetupReport report = CheckSetup({"D:"});
    problems = report.Problems();
    return FormatSetupReport(report, verbose);
  }
  size_t problems = 0;

  // Takes a path below the root with forward slashes, not a DOS path: "GT/GT.CNF" is the file the
  // door knows as C:\GT\GT.CNF.
  std::string Native(const std::string& relative) const { return (root / relative); }
};

TEST_F(SetupCheckTest, AGoodBoardIsOneLineAndNothingChanges) {
  WriteBoard();
  // Taken after WriteBoard and over both drives, so a log, lock or work file that the check left
  // on either of them would show.
  const auto before = Tree({root.path(), work.path()});
  const SetupReportOutput quiet = Check();
  EXPECT_EQ(problems, 0u) << quiet.Err;
  EXPECT_EQ(quiet.Err, "");
  EXPECT_TRUE(quiet.Out.starts_with("kavel --check: the setup is ok (")) << quiet.Out;
  EXPECT_EQ(Count(quiet.Out, "\n"), 1u) << quiet.Out;

  const SetupReportOutput verbose = Check(true);
  // The finding's kind is padded to eight characters, "ok" with six blanks and "note" with four,
  // so the blanks are part of what is matched.
  EXPECT_TRUE(Has(verbose.Out, "ok      " + Native("GT/GT.CNF") + ": GT.CNF C:\\GT\\GT.CNF: node 2, COM1"))
      << verbose.Out;
  EXPECT_TRUE(Has(verbose.Out, "PKUNZIP, with the Linux tool ")) << verbose.Out;
  EXPECT_TRUE(Has(verbose.Out, "note    COM1 (CM in GT.CNF): DOS_COM1=stdio: handed to the door at the call"))
      << verbose.Out;
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both maps, file contents included,
  // when they differ.
  EXPECT_TRUE(Tree({root.path(), work.path()}) == before) << "the check changed the board";
}

// What the door takes in its stride is a note, not a problem.
TEST_F(SetupCheckTest, WhatTheDoorCopesWithIsANote) {
  struct Case {
    const char* name;
    std::function<void(SetupCheckTest&)> setUp;
    std::function<std::string(SetupCheckTest&)> note;
  } cases[] = {
      {"a byte-order mark at the top of KAVEL.CNF",
       [](SetupCheckTest& t) { WriteFile(t.HostFile("KAVEL.CNF"), "\xEF\xBB\xBF; Harbour Light\r\nID=HARBOUR\r\n"); },
       [](SetupCheckTest& t) {
         return "note    " + t.Native("GT/KAVEL.CNF") + ":1: a UTF-8 byte-order mark begins the file: the door skips it";
       }},
      {"a telnet line handed over", [](SetupCheckTest& t) { t.SetEnv("DOS_COM1", "telnet:fd:5"); },
       [](SetupCheckTest&) { return std::string("note    COM1 (CM in GT.CNF): DOS_COM1=telnet:fd:5: handed to the door"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBoard();
    // The case edits files that WriteBoard has put on disk, so it has to come after it; the other
    // way round the board would be written over the edit.
    c.setUp(*this);
    const SetupReportOutput out = Check(true);
    EXPECT_EQ(problems, 0u) << out.Err;
    EXPECT_TRUE(Has(out.Out, c.note(*this))) << out.Out;
    // The telnet case changes the caller's line, and the environment outlives the loop pass.
    SetEnv("DOS_COM1", "stdio");
  }
}

// One usual mistake per case: the problem names where it is, the reason
// and, where the check knows it, the fix; each is said once.
TEST_F(SetupCheckTest, EachMistakeIsAProblemThatSaysWhereAndWhy) {
  // The text is captured by value because the returned function runs later, in the loop, when the
  // argument is long gone.
  auto kavelCnf = [](std::string text) {
    return [text](SetupCheckTest& t) { WriteFile(t.HostFile("KAVEL.CNF"), text); };
  };
  auto node = [](std::string value) {
    return [value](SetupCheckTest& t) {
      const std::string path = t.HostFile("GT.CNF");
      std::string text = ReadFile(path);
      const size_t at = text.find("LN ");
      // Replaces from "LN " up to the carriage return, so "LN 2" becomes "LN 300" and the line
      // count stays the same. GT.CNF must contain "LN ": without it `at` is npos and replace
      // throws.
      text.replace(at, text.find('\r', at) - at, "LN " + value);
      WriteFile(path, text);
    };
  };
  // Looks the line up in the file when the expectation is built, so the expected number follows
  // wherever the board writer puts LN.
  auto nodeLine = [](SetupCheckTest& t) { return t.Native("GT/GT.CNF") + ":" + std::to_string(LineOf(t.HostFile("GT.CNF"), "LN ")); };
  // Lies below the root, so the clean-up at the end of the loop pass removes it with the board.
  const std::string fakeTools = root / "tools";
  // `breakIt` spoils a board that is already on disk, and `line` is called after the check, so it
  // can read the spoiled files. A case may set off further problems; the expected one must be
  // there exactly once.
  struct Case {
    const char* name;
    std::function<void(SetupCheckTest&)> breakIt;
    std::function<std::string(SetupCheckTest&)> line;  // expected once on standard error
    std::string notOk = {};                            // a finding that must not also be "ok"
  } cases[] = {
      {"GTPATH not set", [](SetupCheckTest& t) { t.SetEnv("GTPATH", std::nullopt); },
       [](SetupCheckTest&) { return std::string("kavel: GTPATH is not set: set it to the host's directory in DOS form"); }},
      {"GTPATH as a Linux path", [](SetupCheckTest& t) { t.SetEnv("GTPATH", t.Native("GT")); },
       [](SetupCheckTest& t) { return "kavel: GTPATH=" + t.Native("GT") + " is a Linux path: use the DOS form, C:\\GT\n"; }},
      {"drive mapped one level too deep",
       [](SetupCheckTest& t) { t.SetEnv(t.board.DriveVariable(), t.Native("GT")); },
       [](SetupCheckTest& t) {
         // With C: mapped to the GT directory, C:\GT resolves to GT/GT below the root, which does
         // not exist. The fix names the parent directory.
         return "kavel: GTPATH C:\\GT (" + t.Native("GT/GT") + "): No such file or directory: DOS_DRIVE_C=" +
                t.Native("GT") + " maps C: one level too deep, to GT itself: set DOS_DRIVE_C=" + t.root.path() + "\n";
       }},
      {"drive not mapped", [](SetupCheckTest& t) { t.SetEnv(t.board.DriveVariable(), std::nullopt); },
       [](SetupCheckTest&) {
         return std::string("kavel: GTPATH C:\\GT: Drive C: is not mapped: set DOS_DRIVE_C to the Linux directory");
       }},
      {"work drive mapped to a relative path", [](SetupCheckTest& t) { t.SetEnv("DOS_DRIVE_D", "work"); },
       [](SetupCheckTest&) { return std::string("kavel: drive D: DOS_DRIVE_D=work: not an absolute path"); }},
      {"GT.CNF missing", [](SetupCheckTest& t) { fs::remove(t.HostFile("GT.CNF")); },
       [](SetupCheckTest& t) { return "kavel: GT.CNF C:\\GT\\GT.CNF (" + t.Native("GT/GT.CNF") + "): No such file or directory"; }},
      {"node number out of range", node("300"),
       [=](SetupCheckTest& t) { return nodeLine(t) + ": LN value \"300\" is not a node number from 0 to 255: the door ends with exit code 3"; }},
      {"node number not a number", node("X"),
       [=](SetupCheckTest& t) { return nodeLine(t) + ": LN value \"X\" is not a node number from 0 to 255"; }},
      {"a remark written with ;", kavelCnf("ID=HARBOUR\r\nMA=150 ; per conference\r\n"),
       [](SetupCheckTest& t) {
         return t.Native("GT/KAVEL.CNF") + ":2: MA value \"150 ; per conference\" is not a number, using 0";
       }},
      {"an unknown keyword", kavelCnf("XX=1\r\n"),
       [](SetupCheckTest& t) { return t.Native("GT/KAVEL.CNF") + ":1: unknown keyword \"XX\", line not used"; }},
      {"a conference line out of its columns", kavelCnf("  30 | B | Chat | C:\\GT\\CHAT\r\n"),
       [](SetupCheckTest& t) {
         // This line has two blanks before the 30, where the well-formed conference line further
         // down has three; one blank fewer shifts the columns that follow.
         return t.Native("GT/KAVEL.CNF") + ":1: Incorrect KAVEL.CNF format [  30 | B | Chat | C:\\GT\\CHAT]";
       }},
      {"blanks around the =", kavelCnf("ID=HARBOUR\r\nMA = 150\r\n"),
       [](SetupCheckTest& t) {
         // Unlike an unknown keyword, whose line is just not used, this one ends the door, and the
         // message has to say so along with the corrected spelling.
         return t.Native("GT/KAVEL.CNF") + ":2: Incorrect KAVEL.CNF format [MA = 150], the door ends here: a "
                "keyword line has no blanks before its \"=\" (write it MA=150)";
       }},
      {"a KAVEL.CNF conference whose directory is missing",
       kavelCnf("; Harbour Light\r\n   30 | B | Door Chat     | C:\\GT\\CHAT\r\n"),
       [](SetupCheckTest& t) {
         return t.Native("GT/KAVEL.CNF") + ":2: conference 30 directory C:\\GT\\CHAT (" + t.Native("GT/CHAT") +
                ": No such file or directory), the door leaves the conference out";
       }},
      {"another caller's SP directory missing", kavelCnf("SP=Ann Lee/40,C:\\GT\\ANN\r\n"),
       [](SetupCheckTest& t) {
         return t.Native("GT/KAVEL.CNF") + ":1: SP directory C:\\GT\\ANN (" + t.Native("GT/ANN") +
                ": No such file or directory), the door leaves the conference out";
       }},
      {"GTPASSWD.BBS missing", [](SetupCheckTest& t) { fs::remove(t.HostFile("GTPASSWD.BBS")); },
       [](SetupCheckTest&) { return std::string("kavel: GTPASSWD.BBS: not in C:\\GT"); }},
      {"USER.IDX cut short", [](SetupCheckTest& t) { fs::resize_file(t.HostFile("USER.IDX"), 7); },
       [](SetupCheckTest& t) { return t.Native("GT/USER.IDX") + ": USER.IDX: 7 bytes, not whole records of 6"; }},
      {"KAVEL.CTL of an older door",
       [](SetupCheckTest& t) {
         // An older control file is imitated by its header record alone, whose UserName field
         // holds the revision text. The 0x1A after the text must not appear in the message, which
         // shows [Revision 6].
         ControlRecord header;
         header.UserName = "Revision 6\x1A";
         std::string old(ControlRecordSize, '\0');
         EncodeControlRecord(header, reinterpret_cast<uint8_t*>(old.data()));
         WriteFile(t.HostFile("KAVEL.CTL"), old);
       },
       [](SetupCheckTest& t) {
         return t.Native("GT/KAVEL.CTL") + ": KAVEL.CTL found [Revision 6] expected [Revision 7]: run kvconv";
       }},
      {"a conference directory missing", [](SetupCheckTest& t) { fs::remove_all(t.Native("GT/CONF1")); },
       [](SetupCheckTest& t) {
         // The directory is gone but its entry in GTMDIR.BBS is still there, so the problem is
         // placed in the file that names it, followed by the DOS path and the Linux path.
         return t.Native("GT/GTMDIR.BBS") + ": conference directory C:\\GT\\CONF1 (" + t.Native("GT/CONF1") +
                "): No such file or directory (the door leaves the conference out)";
       }},
      {"the caller's line names no device", [](SetupCheckTest& t) { t.SetEnv("DOS_COM1", "/dev/nosuchtty"); },
       [](SetupCheckTest&) { return std::string("kavel: COM1 (CM in GT.CNF): DOS_COM1=/dev/nosuchtty: No such file or directory"); }},
      {"the caller's line malformed", [](SetupCheckTest& t) { t.SetEnv("DOS_COM1", "fd:x"); },
       [](SetupCheckTest&) {
         return std::string("kavel: COM1 (CM in GT.CNF): DOS_COM1=fd:x names no line: write a tty's path, fd:N");
       }},
      {"the Linux tools not on PATH", [](SetupCheckTest& t) { t.SetEnv("PATH", KAVEL_BIN_DIR); },
       [](SetupCheckTest&) {
         return std::string(KAVEL_BIN_DIR "/pkunzip: PKUNZIP: the Linux tool it runs is not along PATH (" KAVEL_BIN_DIR
                            "): install unzip\n");
       }},
      {"no archiver at all", [](SetupCheckTest& t) { t.SetEnv("PATH", "/usr/bin:/bin"); },
       [](SetupCheckTest&) { return std::string("kavel: PKZIP: not in KAVEL's own directory nor along PATH"); }},
      {"Linux's own arj ahead of the stand-in",
       [=](SetupCheckTest& t) {
         fs::create_directories(fakeTools);
         WriteFile(fakeTools + "/arj", "#!/bin/sh\nexit 0\n");
         chmod((fakeTools + "/arj").c_str(), 0755);
         t.SetEnv("PATH", fakeTools + ":" KAVEL_BIN_DIR ":/usr/bin:/bin");
       },
       [=](SetupCheckTest&) {
         // The same path is given as `notOk` too: a finding reported as a problem must not turn up
         // among the good ones as well.
         return fakeTools + "/arj: ARJ: this is the Linux arj itself, not KAVEL's stand-in: put the directory of "
                "KAVEL's stand-ins before " + fakeTools + " on PATH\n";
       },
       fakeTools + "/arj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBoard();
    c.breakIt(*this);
    // Verbose, because the good findings appear on standard output just then, and `notOk` is
    // searched for there.
    const SetupReportOutput out = Check(true);
    const std::string expected = c.line(*this);
    EXPECT_EQ(Count(out.Err, expected), 1u) << expected << "\n---\n" << out.Err;
    // The extra line is the closing count: two problems make three lines. A message that broke
    // over two lines would fail here.
    EXPECT_EQ(Count(out.Err, "\n"), problems + 1) << "one line per problem:\n" << out.Err;
    // Matches the singular and the plural, as "1 problem" is also how a longer "1 problems" would
    // begin.
    EXPECT_TRUE(Has(out.Err, "kavel --check: " + std::to_string(problems) + " problem")) << out.Err;
    if (!c.notOk.empty()) {
      EXPECT_FALSE(Has(out.Out, c.notOk)) << out.Out;
    }
    // Put the board back for the next case.
    SetEnv("GTPATH", board.HostDir);
    SetEnv(board.DriveVariable(), root.path());
    SetEnv("DOS_DRIVE_D", work.path());
    SetEnv("DOS_COM1", "stdio");
    SetEnv("PATH", std::string(KAVEL_BIN_DIR) + ":/usr/bin:/bin");
    // Removes the whole tree, since the next WriteBoard would not take away files that a case
    // added itself, such as the fake arj. The empty root is made again because the fixture keeps
    // using its path.
    fs::remove_all(root.path());
    fs::create_directories(root.path());
  }
}

// What the door's user may not write or open: run as a user other than
// the files' owner (nobody, when the tests run as root, who may do
// anything), in a copy of the test process.
TEST_F(SetupCheckTest, WhatTheDoorsUserMayNotUseIsAProblem) {
  WriteBoard();
  // The other user must be able to enter and read the board, or the check would fail at the root
  // instead of at the two places under test. The work drive is opened fully for the same reason.
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(work.path(), fs::perms::all);
  // The download directory read-only, and a terminal nobody may open.
  chmod(Native("QWK").c_str(), 0555);
  // The master stays open until the door process has ended, because the terminal's device goes
  // away with it.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string tty = ptsname(master);
  // Takes the rights from the owner too, so the open fails even when the tests do not run as root
  // and the process keeps its user.
  ASSERT_EQ(chmod(tty.c_str(), 0), 0);
  SetEnv("DOS_COM1", tty);

  CallerHarness door(CallerHarness::Line::None);
  PassEnv(door);
  door.StartFunction([] {
    if (geteuid() == 0) {
      const gid_t nobody = 65534;
      // The order matters: groups can be changed only while the process is still root, so setuid
      // comes last. 99 marks a failed change of user and is told apart from the check's own codes
      // below.
      if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) return 99;
    }
    // The return value becomes the process's exit code, and the problems go to its standard error,
    // which the harness collects.
    return RunSetupCheck({"D:"});
  });
  door.CloseLocal();
  int code = -1;
  ASSERT_TRUE(door.WaitExit(20000, code)) << door.Errors();
  close(master);
  // Gives the write permission back before the assertions that may leave the test, because an
  // owner other than root cannot delete files from a read-only directory.
  chmod(Native("QWK").c_str(), 0755);
  ASSERT_NE(code, 99) << "could not become nobody";
  EXPECT_EQ(code, 1) << door.Errors();
  EXPECT_TRUE(Has(door.Errors(), Native("QWK") + ": TP download directory C:\\QWK: Permission denied (the door writes there)"))
      << door.Errors();
  EXPECT_TRUE(Has(door.Errors(), tty + ": COM1 (CM in GT.CNF): Permission denied (c--------- group "))
      << door.Errors();
  EXPECT_TRUE(Has(door.Errors(), "): the door cannot open the caller's line; ")) << door.Errors();
}

// The program: its exit code, its problems on standard error and its one
// line of success on standard output.
// The logon front end's settings: their lines, the nodes they name, the
// callers' password file.
TEST_F(SetupCheckTest, TheFrontEndsSettingsAreChecked) {
  WriteBoard();
  const std::string conf = Native("kvcall.conf");
  WriteFile(conf, "NODE=C:\\GT\nNODE=C:\\GT\nNODE=C:\\NOWHERE\nTRIES=7\nWORK_DRIVE=D:\nDOOR=/nonexistent/kavel\n");
  SetEnv("KVCALL_CONFIG", conf);
  WriteFile(Native("GT/KVCALL.PWD"), "JOHN DOE\t$argon2id$x\n");
  // 0644 lets others read the password file, which is the fifth problem. The 0600 set further down
  // takes that right away, and the second report comes out with none.
  chmod(Native("GT/KVCALL.PWD").c_str(), 0644);
  const SetupReportOutput out = Check();
  EXPECT_TRUE(Has(out.Err, conf + ":4: TRIES value \"7\" is not usable: using 3 (1 to 3)")) << out.Err;
  EXPECT_TRUE(Has(out.Err, conf + ": NODE C:\\GT is node 2 as C:\\GT is: give each node its own LN")) << out.Err;
  EXPECT_TRUE(Has(out.Err, conf + ": NODE C:\\NOWHERE: GT.CNF ")) << out.Err;
  EXPECT_TRUE(Has(out.Err, conf + ": DOOR /nonexistent/kavel: No such file or directory")) << out.Err;
  EXPECT_TRUE(Has(out.Err, "KVCALL.PWD: others may read it")) << out.Err;
  // The exact count shows that the five findings above are the whole report and that the repeated
  // node is reported once, not once per NODE line.
  EXPECT_EQ(problems, 5u) << out.Err;

  chmod(Native("GT/KVCALL.PWD").c_str(), 0600);
  // The corrected settings name the node once and point DOOR at the built program, so the same
  // checks now pass and the node appears as a finding.
  WriteFile(conf, std::string("NODE=C:\\GT\nWORK_DRIVE=D:\nDOOR=") + KAVEL_BIN_DIR + "/kavel\n");
  const SetupReportOutput good = Check(true);
  EXPECT_EQ(problems, 0u) << good.Err;
  EXPECT_TRUE(Has(good.Out, "NODE C:\\GT: node 2")) << good.Out;

  SetEnv("KVCALL_CONFIG", Native("missing.conf"));  // named, so it must be there
  Check();
  EXPECT_EQ(problems, 1u);
}

// Goes through the built program's command line, so argument errors are covered too: 0 for a good
// board, 1 for problems, 2 for a wrong call.
TEST_F(SetupCheckTest, TheDoorProgramEndsWithOneWhenSomethingIsWrong) {
  // `out` must begin standard output and `errors` may stand anywhere on standard error. An empty
  // string is a check of its own: that stream must then have nothing on it.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* kavelCnf;
    int code;
    const char* out;     // at the start of standard output ("" for nothing there)
    const char* errors;  // on standard error
  } cases[] = {
      {"good board", {"--check", "D:"}, "ID=HARBOUR <- the board\r\n", 0, "kavel --check: the setup is ok (", ""},
      {"good board, every finding", {"--check", "--verbose", "D:"}, "ID=HARBOUR\r\n", 0, "ok      ", ""},
      {"every bad line", {"--check", "D:"}, "MA=150 ; per conference\r\nXX=1\r\n", 1, "",
       "KAVEL.CNF:2: unknown keyword \"XX\", line not used\nkavel --check: 2 problems ("},
      {"wrong arguments", {"--check", "D:", "more"}, "", 2, "", "Usage: kavel --check [--verbose] [DRIVE:]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes into the board's description, so it must come before WriteBoard, unlike the cases above
    // that change the files on disk afterwards.
    board.AddFile("C:\\GT\\KAVEL.CNF", c.kavelCnf);
    WriteBoard();
    CallerHarness door(CallerHarness::Line::None);
    PassEnv(door);
    door.StartProgram(KAVEL_BIN_DIR "/kavel", c.args);
    door.CloseLocal();
    int code = -1;
    ASSERT_TRUE(door.WaitExit(20000, code)) << door.Transcript();
    EXPECT_EQ(code, c.code) << door.Transcript() << door.Errors();
    // Tests the first character, which is the terminating zero when the string is empty. Without
    // this branch an empty `out` would match whatever was printed, since a text starts with the
    // empty string.
    if (*c.out) {
      EXPECT_TRUE(door.Transcript().starts_with(c.out)) << door.Transcript();
    } else {
      EXPECT_EQ(door.Transcript(), "");
    }
    if (*c.errors) {
      EXPECT_TRUE(Has(door.Errors(), c.errors)) << door.Errors();
    } else {
      EXPECT_EQ(door.Errors(), "");
    }
    EXPECT_FALSE(Exists(HostFile("KAVEL2.LOG"))) << "a check writes no log";
  }
}

}  // namespace
}  // namespace kavel::test
