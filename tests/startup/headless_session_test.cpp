// A local logon without a terminal: the sysop's keys come from a pipe on
// standard input, the local screen is the plain transcript on standard
// output.
#include <regex>
#include <string>

#include "tests/startup/local_logon.h"
#include "tests/support/caller_harness.h"

namespace kavel::test {
namespace {

constexpr int ExitWaitMs = 20000;

class HeadlessLogonTest : public LocalLogonTest {
 public:
  void StartDoor(CallerHarness& h) {
    WriteBoard();
    h.StartProgram(KAVEL_BIN_DIR "/kavel", Arguments());
  }
};

// Every LF of the transcript ends a CR LF pair; no escape byte, and no
// remnant of a colour or cursor sequence, is left.
void ExpectPlainLines(const std::string& transcript) {
  EXPECT_EQ(transcript.find('\x1b'), std::string::npos) << transcript;
  EXPECT_FALSE(std::regex_search(transcript, std::regex("\\[[0-9;]+[mHJK]"))) << transcript;
  for (size_t at = transcript.find('\n'); at != std::string::npos; at = transcript.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(transcript[at - 1], '\r') << "bare LF at " << at << " in\n" << transcript;
  }
}

TEST_F(HeadlessLogonTest, GreetingVersionAndQuitInThePlainTranscript) {
  CallerHarness h(CallerHarness::Line::None);
  StartDoor(h);
  ASSERT_TRUE(h.WaitForTranscript("G)oodbye: ", 10000)) << h.Transcript() << h.Errors();
  const std::string greeting = h.Transcript();

  // The banner in block characters (CP437 DBh, DFh, DCh) shown as UTF-8,
  // 48 wide and centred on the 80 columns.
  const std::string margin(16, ' ');
  std::string top = margin;
  for (int i = 0; i < 48; ++i) top += "\u2580";
  EXPECT_NE(greeting.find(top + "\r\n"), std::string::npos) << greeting;
  EXPECT_NE(greeting.find(margin + "\u2588" + std::string(18, ' ') + "KAVEL 1.9" + std::string(19, ' ') +
                          "\u2588\r\n"),
            std::string::npos)
      << greeting;
  EXPECT_NE(greeting.find("Standby, John Doe. Initialising the door..."), std::string::npos) << greeting;
  EXPECT_TRUE(std::regex_search(greeting, std::regex(" Time left: (60|59) minutes\r\n"))) << greeting;
  EXPECT_NE(greeting.find("C)onfig S)elect N)ew U)pload D)ownload R)eset L)ist H)elp Q)uit G)oodbye: "),
            std::string::npos)
      << greeting;
  EXPECT_LT(greeting.find("Standby, "), greeting.find(" Time left: "));

  // The clear screen before the banner is a page break, not a glyph.
  EXPECT_TRUE(greeting.starts_with("\f\r\n")) << greeting;

  h.SendLocal("V\n");
  const std::string version = "G)oodbye: V\r\n\r\nKAVEL 1.9\r\nC)onfig S)elect";
  ASSERT_TRUE(h.WaitForTranscript(version + " N)ew U)pload D)ownload R)eset L)ist H)elp Q)uit G)oodbye: "))
      << h.Transcript();
  const size_t versionAt = h.Transcript().find(version);
  h.SendLocal("Q\n");
  int code = -1;
  ASSERT_TRUE(h.WaitExit(ExitWaitMs, code)) << h.Transcript();
  EXPECT_EQ(code, 0) << h.Errors();

  const std::string& all = h.Transcript();
  ExpectPlainLines(all);
  EXPECT_NE(all.find("Q\r\n\r\nHang loose while I clean up my mess...\r\n", versionAt), std::string::npos) << all;
  // Not started by the host: there is no board to return to.
  EXPECT_EQ(all.find("Returning to board"), std::string::npos) << all;
  EXPECT_FALSE(Exists(WorkDirNative()));

  const std::string log = Log();
  const size_t logon = log.find(LogonLine);
  ASSERT_NE(logon, std::string::npos) << log;
  EXPECT_LT(logon, log.find("V)ersion")) << log;
  EXPECT_LT(log.find("V)ersion"), log.find("Q)uit")) << log;
  auto record = ControlRecordOf("JOHN DOE");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->InDoor, 0);
  EXPECT_EQ(record->TimesUsed, 4);
}

// The goodbye file runs to its end, or stops at a key typed ahead; either
// way a local caller is not hung up and the log says so.
TEST_F(HeadlessLogonTest, LocalGoodbyeShowsTheGoodbyeFileAndQuits) {
  struct Case {
    const char* keys;
    const char* shown;   // what follows the command in the transcript
    bool lastLineShown;
  } cases[] = {
      {"G\n", "G\r\nSo long \u00bb from the test board\r\nCall again.\r\n\r\nHang loose", true},
      {"G\nx", "G\r\nSo long \u00bb from the test board\r\n^K\r\n\r\nHang loose", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    FreshBoard();
    KnownCaller();
    // CP437 AFh is the closing guillemet.
    board.AddFile(board.HostDir + "\\GTBYE.BBS", "So long \xAF from the test board\r\nCall again.\r\n");
    board.AddFile(board.HostDir + "\\GT.LOG", "");
    CallerHarness h(CallerHarness::Line::None);
    StartDoor(h);
    ASSERT_TRUE(h.WaitForTranscript("G)oodbye: ", 10000)) << h.Transcript() << h.Errors();
    h.SendLocal(c.keys);
    int code = -1;
    ASSERT_TRUE(h.WaitExit(ExitWaitMs, code)) << h.Transcript();
    EXPECT_EQ(code, 0) << h.Errors();

    const std::string& all = h.Transcript();
    EXPECT_NE(all.find(c.shown), std::string::npos) << all;
    EXPECT_EQ(all.find("Call again.") != std::string::npos, c.lastLineShown) << all;
    EXPECT_EQ(all.find("Thanks for calling"), std::string::npos) << all;
    ExpectPlainLines(all);
    EXPECT_NE(Log().find("G)oodbye [Quit]"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("G)oodbye [Log off]"), std::string::npos) << Log();
    // The host keeps a local caller: no log-off note in its log.
    EXPECT_EQ(HostLog(), "");
    EXPECT_FALSE(Exists(WorkDirNative()));
  }
}

}  // namespace
}  // namespace kavel::test
