// In the sysop's own runs an error on the screen carries what its log line
// has: the Linux path and the system's reason, and for a drive that holds
// no such file, the directory looked in. A caller on the line still sees
// only the door's own words.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/caller_harness.h"
#include "tests/support/sending_board.h"

namespace kavel::test {
namespace {

constexpr int ExitWaitMs = 30000;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

class SysopFactsTest : public SendingTest {};

TEST_F(SysopFactsTest, TheSysopsRunsShowTheLinuxFacts) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(SysopFactsTest&, CallerHarness&)> breakIt;
    int code;
    std::function<std::string(SysopFactsTest&)> shown;  // on standard output, under the error
  } cases[] = {
      {"prepack run, drive mapped one level too deep", {".", "D:", "/PD:John", "Doe", "C:\\QWK"},
       [](SysopFactsTest& t, CallerHarness& h) { h.SetEnv(t.board.DriveVariable(), t.root / "GT"); }, 3,
       [](SysopFactsTest& t) {
         return "Error reading file C:\\GT\\GT.CNF\n" + t.root / "GT/GT/GT.CNF" +
                ": No such file or directory (drive C: is " + t.root / "GT" + "; " + t.root / "GT" + " holds no GT)";
       }},
      {"local logon, a directory where KAVEL.CTL should be", {".", "D:", "/LL:John", "Doe"},
       [](SysopFactsTest& t, CallerHarness&) {
         std::filesystem::remove(t.HostFile("KAVEL.CTL"));
         std::filesystem::create_directories(t.HostFile("KAVEL.CTL"));
       },
       0, [](SysopFactsTest& t) { return t.HostFile("KAVEL.CTL") + ": Is a directory"; }},
      {"prepack run, work drive not there", {".", "D:", "/PD:John", "Doe", "C:\\QWK"},
       [](SysopFactsTest& t, CallerHarness& h) { h.SetEnv("DOS_DRIVE_D", t.root / "nowork"); }, 4,
       [](SysopFactsTest& t) {
         return t.root / "nowork/KAVEL2.LCK" + ": No such file or directory (drive D: is " + t.root / "nowork" +
                ", which does not exist)";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(HostFile("KAVEL.CTL"));
    WriteBoard();
    CallerHarness door(CallerHarness::Line::None);
    PassEnv(door);
    c.breakIt(*this, door);
    door.StartProgram(KAVEL_BIN_DIR "/kavel", c.args);
    door.CloseLocal();
    int code = -1;
    ASSERT_TRUE(door.WaitExit(ExitWaitMs, code)) << door.Transcript();
    EXPECT_EQ(code, c.code);
    std::string transcript = door.Transcript();
    for (size_t cr; (cr = transcript.find('\r')) != std::string::npos;) transcript.erase(cr, 1);
    EXPECT_TRUE(Has(transcript, c.shown(*this))) << transcript;
  }
}

// A host-started run keeps the Linux facts off what may be the caller's
// line: a usage error puts them on standard error, a fatal error on the
// local screen only.
TEST_F(SysopFactsTest, ACallerSeesOnlyTheDoorsWords) {
  board.Drop->Connection = "2400";
  WriteBoard();
  std::filesystem::remove(HostFile("KAVEL.CTL"));
  std::filesystem::create_directories(HostFile("KAVEL.CTL"));
  CallerHarness call(CallerHarness::Line::Pty);
  PassEnv(call);
  call.StartProgram(KAVEL_BIN_DIR "/kavel", {".", "D:"});
  ASSERT_TRUE(call.WaitFor("Fatal Error: I/O error [5] on file [C:\\GT\\KAVEL.CTL]", 20000)) << call.Received();
  int code = -1;
  ASSERT_TRUE(call.WaitExit(ExitWaitMs, code)) << call.Received();
  EXPECT_FALSE(Has(call.Received(), root.path())) << call.Received();
  EXPECT_FALSE(Has(call.Received(), "Is a directory")) << call.Received();
  EXPECT_TRUE(Has(call.Transcript(), HostFile("KAVEL.CTL") + ": Is a directory")) << call.Transcript();

  // The usage error of a host-started run: its words on standard output,
  // the facts on standard error.
  CallerHarness early(CallerHarness::Line::None);
  PassEnv(early);
  early.SetEnv(board.DriveVariable(), root / "GT");
  early.StartProgram(KAVEL_BIN_DIR "/kavel", {".", "D:"});
  early.CloseLocal();
  ASSERT_TRUE(early.WaitExit(ExitWaitMs, code));
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(Has(early.Transcript(), "Error reading file C:\\GT\\GTUSER.BBS")) << early.Transcript();
  EXPECT_FALSE(Has(early.Transcript(), root.path())) << early.Transcript();
  EXPECT_TRUE(Has(early.Errors(), root / "GT/GT/GTUSER.BBS: No such file or directory")) << early.Errors();
}

}  // namespace
}  // namespace kavel::test
