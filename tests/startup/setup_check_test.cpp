// kavel --check: each usual mistake of a new board is one PROBLEM line that
// names the file, the Linux path and the reason; a good board is "ok";
// nothing on disk changes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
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

// Every file below the directories with its bytes and modification time.
std::map<std::string, std::string> Tree(const std::vector<std::string>& roots) {
  // Keyed by path, so two snapshots compare equal whatever order the directories are walked in.
  std::map<std::string, std::string> files;
  for (const std::string& root : roots)
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string path = e.path().string();
      // A file's value joins its bytes and its modification time, so even a rewrite with the same
      // content counts as a change. Directories get a fixed word, which makes one that was added
      // or removed show up without comparing its time.
      files[path] = e.is_regular_file()
                        ? ReadFile(path) + "@" + std::to_string(fs::last_write_time(e).time_since_epoch().count())
                        : "dir";
    }
  return files;
}

// Runs the check against a board with a download directory. README.TXT is there so that C:\QWK
// exists on disk once the board is written.
class SetupCheckTest : public SendingTest {
 public:
  SetupCheckTest() {
    board.Host.DownloadDir = "C:\\QWK";
    board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
  }

  // Runs the check in-process for work drive D: and returns the report as text. It also stores the
  // number of problems in the member, so that value belongs to the latest call and must be read
  // after it.
  std::string Check() {
    const SetupReport report = CheckSetup({"D:"});
    problems = report.Problems();
    return SetupReportText(report);
  }
  size_t problems = 0;
};

TEST_F(SetupCheckTest, AGoodBoardIsOkAndNothingChanges) {
  WriteBoard();
  // Taken after WriteBoard and before Check, so any difference comes from the check alone. The
  // work drive is included, since a check must not leave a work directory there either.
  const auto before = Tree({root.path(), work.path()});
  const std::string text = Check();
  EXPECT_EQ(problems, 0u) << text;
  EXPECT_TRUE(Has(text, "kavel --check: the setup is ok (")) << text;
  EXPECT_TRUE(Has(text, "ok      GT.CNF: C:\\GT\\GT.CNF (" + root / "GT/GT.CNF" + "): node 2, COM1")) << text;
  EXPECT_TRUE(Has(text, "ok      PKUNZIP: the Linux tool ")) << text;
  // Compares inside EXPECT_TRUE, so a failure prints the short message and not the bytes of every
  // file on the board.
  EXPECT_TRUE(Tree({root.path(), work.path()}) == before) << "the check changed the board";
}

// One usual mistake per case: the problem line names the file, the Linux
// path and the reason.
TEST_F(SetupCheckTest, EachMistakeIsAProblemThatSaysWhereAndWhy) {
  // Each case breaks one thing on a board that is already on disk, then builds the expected text
  // from the test's own paths. With C: mapped to the GT directory itself, for example, C:\GT
  // becomes root/GT/GT, which is not there. A USER.IDX cut to 7 bytes holds one record of 6 and
  // one byte over.
  struct Case {
    const char* name;
    std::function<void(SetupCheckTest&)> breakIt;
    std::function<std::string(SetupCheckTest&)> line;  // expected in a PROBLEM line
  } cases[] = {
      {"GTPATH not set", [](SetupCheckTest& t) { t.SetEnv("GTPATH", std::nullopt); },
       [](SetupCheckTest&) { return std::string("environment: GTPATH is not set"); }},
      {"drive mapped one level too deep",
       [](SetupCheckTest& t) { t.SetEnv(t.board.DriveVariable(), t.root / "GT"); },
       [](SetupCheckTest& t) { return "GTPATH: C:\\GT (" + t.root / "GT/GT" + "): No such file or directory"; }},
      {"work drive mapped to a relative path", [](SetupCheckTest& t) { t.SetEnv("DOS_DRIVE_D", "work"); },
       [](SetupCheckTest&) { return std::string("drive D: DOS_DRIVE_D=work: not an absolute path"); }},
      {"GT.CNF missing", [](SetupCheckTest& t) { fs::remove(t.HostFile("GT.CNF")); },
       [](SetupCheckTest& t) { return "GT.CNF: C:\\GT\\GT.CNF (" + t.root / "GT/GT.CNF" + "): No such file or directory"; }},
      {"a remark written with ;",
       [](SetupCheckTest& t) { WriteFile(t.HostFile("KAVEL.CNF"), "ID=HARBOUR\r\nMA=150 ; per conference\r\n"); },
       [](SetupCheckTest& t) {
         // All that follows the equals sign is taken as the value, so the semicolon remark makes
         // "150" no number and the setting falls to 0. The good board further down uses "<-" for
         // its remark.
         return "KAVEL.CNF line 2: C:\\GT\\KAVEL.CNF (" + t.root / "GT/KAVEL.CNF" +
                "): MA value \"150 ; per conference\" is not a number, using 0";
       }},
      {"an unknown keyword", [](SetupCheckTest& t) { WriteFile(t.HostFile("KAVEL.CNF"), "XX=1\r\n"); },
       [](SetupCheckTest&) { return std::string("KAVEL.CNF line 1: "); }},
      {"a conference line out of its columns",
       [](SetupCheckTest& t) { WriteFile(t.HostFile("KAVEL.CNF"), "  30 | B | Chat | C:\\GT\\CHAT\r\n"); },
       [](SetupCheckTest& t) {
         return "KAVEL.CNF line 1: C:\\GT\\KAVEL.CNF (" + t.root / "GT/KAVEL.CNF" +
                "): Incorrect KAVEL.CNF format [  30 | B | Chat | C:\\GT\\CHAT]";
       }},
      {"GTPASSWD.BBS missing", [](SetupCheckTest& t) { fs::remove(t.HostFile("GTPASSWD.BBS")); },
       [](SetupCheckTest&) { return std::string("GTPASSWD.BBS: not in C:\\GT"); }},
      {"USER.IDX cut short", [](SetupCheckTest& t) { fs::resize_file(t.HostFile("USER.IDX"), 7); },
       [](SetupCheckTest& t) { return "USER.IDX: C:\\GT\\USER.IDX (" + t.root / "GT/USER.IDX" + "): 7 bytes, not whole records of 6"; }},
      {"KAVEL.CTL of an older door",
       [](SetupCheckTest& t) {
         // The revision is kept in the name field of the file's first record, so a header alone is
         // enough to stand for an older file. The 1A byte that ends the text does not appear in
         // the expected message.
         ControlRecord header;
         header.UserName = "Revision 6\x1A";
         std::string old(ControlRecordSize, '\0');
         EncodeControlRecord(header, reinterpret_cast<uint8_t*>(old.data()));
         WriteFile(t.HostFile("KAVEL.CTL"), old);
       },
       [](SetupCheckTest& t) {
         return "KAVEL.CTL: C:\\GT\\KAVEL.CTL (" + t.root / "GT/KAVEL.CTL" +
                "): KAVEL.CTL found [Revision 6] expected [Revision 7]: run kvconv";
       }},
      {"a conference directory missing", [](SetupCheckTest& t) { fs::remove_all(t.root / "GT/CONF1"); },
       [](SetupCheckTest& t) {
         // The problem is reported under GTMDIR.BBS, the file that lists the conference, and the
         // missing directory follows as the reason. Both places appear as a DOS path and a Linux
         // path.
         return "GTMDIR.BBS: C:\\GT\\GTMDIR.BBS (" + t.root / "GT/GTMDIR.BBS" + "): conference directory C:\\GT\\CONF1 (" +
                t.root / "GT/CONF1" + "): No such file or directory (the door leaves the conference out)";
       }},
      {"the caller's line names no device", [](SetupCheckTest& t) { t.SetEnv("DOS_COM1", "/dev/nosuchtty"); },
       [](SetupCheckTest&) { return std::string("COM1 (CM in GT.CNF): DOS_COM1=/dev/nosuchtty: No such file or directory"); }},
      {"the Linux tools not on PATH", [](SetupCheckTest& t) { t.SetEnv("PATH", KAVEL_BIN_DIR); },
       [](SetupCheckTest&) { return std::string("PKUNZIP: the Linux tool unzip is not along PATH (" KAVEL_BIN_DIR ")"); }},
      {"no archiver at all", [](SetupCheckTest& t) { t.SetEnv("PATH", "/usr/bin:/bin"); },
       [](SetupCheckTest&) { return std::string("PKZIP: not in KAVEL's own directory nor along PATH"); }},
  };
  // One fixture serves all the cases, so each must start from a whole board and a clean
  // environment; otherwise a mistake made earlier could supply the problem that a later case looks
  // for.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBoard();
    // Undoes the case that points COM1 at a missing device. The other variables are put back at
    // the end of the loop.
    SetEnv("DOS_COM1", std::nullopt);
    // Must follow WriteBoard, which would otherwise put back the files that a case removes or
    // overwrites.
    c.breakIt(*this);
    const std::string text = Check();
    // The prefix is part of the search, so the same words on a line marked ok would not do.
    EXPECT_TRUE(Has(text, "PROBLEM " + c.line(*this))) << text;
    // At least one and not exactly one, because a single mistake such as an unset GTPATH may lead
    // to others.
    EXPECT_GE(problems, 1u);
    // The search ends before the plural, so both "1 problem" and "2 problems" match, while the
    // text in front pins the number to the whole count.
    EXPECT_TRUE(Has(text, "kavel --check: " + std::to_string(problems) + " problem")) << text;
    // Put the board back for the next case.
    SetEnv("GTPATH", board.HostDir);
    SetEnv(board.DriveVariable(), root.path());
    SetEnv("DOS_DRIVE_D", work.path());
    // Both parts are needed: with the door's own directory alone unzip is not found, and with the
    // system directories alone there is no PKZIP, as two of the cases show.
    SetEnv("PATH", std::string(KAVEL_BIN_DIR) + ":/usr/bin:/bin");
    // Empties drive C: completely, so files that a case wrote do not outlive it. The directory
    // itself is made again because C: is mapped to it.
    fs::remove_all(root.path());
    fs::create_directories(root.path());
  }
}

// The program: its exit code and its report on standard output.
TEST_F(SetupCheckTest, TheDoorProgramEndsWithOneWhenSomethingIsWrong) {
  // Covers the three exit codes: 0 for a good setup, 1 when the check finds a problem and 2 when
  // the arguments are wrong. The bad line is the same MA remark as above and must count as exactly
  // one problem here.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* kavelCnf;
    int code;
    const char* shows;
  } cases[] = {
      {"good board", {"--check", "D:"}, "ID=HARBOUR <- the board\r\n", 0, "kavel --check: the setup is ok ("},
      {"bad line", {"--check", "D:"}, "MA=150 ; per conference\r\n", 1, "kavel --check: 1 problem ("},
      {"wrong arguments", {"--check", "D:", "more"}, "", 2, "Usage: kavel --check [DRIVE:]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings go into the description before the board is written, while the cases above
    // overwrite the file on disk afterwards.
    board.AddFile("C:\\GT\\KAVEL.CNF", c.kavelCnf);
    WriteBoard();
    CallerHarness door(CallerHarness::Line::None);
    PassEnv(door);
    door.StartProgram(KAVEL_BIN_DIR "/kavel", c.args);
    door.CloseLocal();
    // No case expects -1, so a code that was never filled in cannot pass.
    int code = -1;
    // ASSERT ends the whole test if the door is still running after 20 seconds, as there would be
    // no exit code to compare.
    ASSERT_TRUE(door.WaitExit(20000, code)) << door.Transcript();
    EXPECT_EQ(code, c.code) << door.Transcript();
    EXPECT_TRUE(Has(door.Transcript(), c.shows)) << door.Transcript();
    // Holds for wrong arguments too. The board is not emptied between these cases, so a log
    // written by one of them would make the later ones fail as well.
    EXPECT_FALSE(Exists(HostFile("KAVEL2.LOG"))) << "a check writes no log";
  }
}

}  // namespace
}  // namespace kavel::test
