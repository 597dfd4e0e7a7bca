// A prepack run ends with a summary that stays on the normal screen (after
// the door's own screen is gone) and goes into the log: the packet and
// what it holds, or why there is none; the replies and what became of
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "door/core/fatal_error.h"
#include "door/records/qwk_format.h"
#include "door/startup/call_end.h"
#include "tests/support/caller_harness.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"

namespace kavel::test {
namespace {

constexpr int ExitWaitMs = 60000;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// One reply of the caller's, 128-byte header and one text block.
std::string Reply(uint16_t conference, const std::string& to, const std::string& subject) {
  QwkHeader h;
  h.Number = std::to_string(conference);
  h.Date = "12-22-26";
  h.Time = "13:00";
  h.To = to;
  h.From = "JOHN DOE";
  h.Subject = subject;
  // The count takes in the header: one header block and one text block make the 2 x 128 = 256
  // bytes returned below.
  h.Blocks = "2";
  h.Conference = conference;
  std::string header(QwkBlockSize, ' ');
  EncodeQwkHeader(h, reinterpret_cast<uint8_t*>(header.data()));
  // 0xE3 ends a line in QWK text. The blanks after it fill the block, so the next reply in the
  // file starts on a 128-byte boundary.
  std::string text = "From the REP.\xE3";
  text.resize(QwkBlockSize, ' ');
  return header + text;
}

class PrepackSummaryTest : public SendingTest {
 public:
  PrepackSummaryTest() {
    board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
    board.Host.UploadDir = "C:\\UPLOADS";
  }

  // Packs the replies into the board's description; nothing reaches the disk until WriteBoard. The
  // file inside the zip is one leading block with the board's id in its first bytes, then the
  // replies in order, so two replies give 128 + 2 x 256 = 640 bytes.
  void PutRep(const std::vector<std::string>& replies) {
    std::string file(QwkBlockSize, ' ');
    std::memcpy(file.data(), "NONAME", 6);
    for (const std::string& r : replies) file += r;
    board.AddFile("C:\\UPLOADS\\NONAME.REP", MakeZip({{"NONAME.MSG", file}}));
  }

  // The built door's run: its exit code, and the last line of what it
  // left on standard output.
  struct Ended {
    int code = -1;
    std::string last;
    std::string all;
  };
  Ended RunDoor(const std::vector<std::string>& args, const std::string& drive = "") {
    CallerHarness door(CallerHarness::Line::None);
    PassEnv(door);
    // Set after PassEnv, so this mapping of D: replaces the one the fixture passed on.
    if (!drive.empty()) door.SetEnv("DOS_DRIVE_D", drive);
    door.StartProgram(KAVEL_BIN_DIR "/kavel", args);
    door.CloseLocal();
    Ended e;
    EXPECT_TRUE(door.WaitExit(ExitWaitMs, e.code)) << door.Transcript();
    e.all = door.Transcript();
    std::string text = e.all;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // With no line break left, rfind gives npos, and npos + 1 wraps to 0, so a single line is
    // taken whole.
    e.last = text.substr(text.rfind('\n') + 1);
    return e;
  }
  // Moves the caller's read pointer in conference 1 of the board's description: Messages leaves
  // nothing new, 0 makes the conference unread again. WriteBoard must follow.
  void CallerLastRead(uint16_t n) {
    for (fixture::Join& j : board.FindConference(1)->Joins)
      if (j.UserName == CallerFullName) j.LastRead = n;
  }
  std::string NodeLog() const { return Exists(HostFile("KAVEL2.LOG")) ? ReadFile(HostFile("KAVEL2.LOG")) : ""; }
};

TEST_F(PrepackSummaryTest, EveryEndLeavesItsSummaryLast) {
  const std::vector<std::string> down = {".", "D:", "/PD:John", "Doe", "C:\\QWK"};
  const std::vector<std::string> up = {".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(PrepackSummaryTest&)> setUp;
    std::string drive;  // DOS_DRIVE_D when not the test's
    int code;
    std::function<std::string(PrepackSummaryTest&)> summary;  // a regex of the last line
  } cases[] = {
      {"packet written", down, {}, "", 0,
       [](PrepackSummaryTest& t) {
         // Four backslashes in the source are two in the pattern and match one in the output. The
         // root path goes in as pattern text, unescaped.
         return "Prepack download for John Doe: C:\\\\QWK\\\\NONAME\\.QWK \\(" + t.root / "QWK/NONAME\\.QWK" +
                "\\), 4 messages, [1-9][0-9]* bytes";
       }},
      {"no new mail", down,
       [](PrepackSummaryTest& t) { t.CallerLastRead(Messages); }, "", 0,
       [](PrepackSummaryTest&) { return std::string("Prepack download for John Doe: no packet, no new messages"); }},
      {"download directory missing", {".", "D:", "/PD:John", "Doe", "C:\\NOPE"}, {}, "", 4,
       [](PrepackSummaryTest& t) {
         return "Prepack download for John Doe: no packet: the download directory C:\\\\NOPE \\(" + t.root / "NOPE" +
                "\\) is not there";
       }},
      {"replies posted", up, [](PrepackSummaryTest& t) { t.PutRep({Reply(1, "ALL", "Hello")}); }, "", 0,
       [](PrepackSummaryTest& t) {
         return "Prepack upload for John Doe: C:\\\\UPLOADS\\\\NONAME\\.REP \\(" + t.root / "UPLOADS/NONAME\\.REP" +
                "\\): 1 reply posted \\(0 diverted to the sysop\\), 0 refused as duplicates, 0 control messages handled; "
                "renamed to NONAME\\.REP\\.[0-9]{8}-[0-9]{6}\\.OK";
       }},
      {"no reply packet", up, {}, "", 0,
       [](PrepackSummaryTest& t) {
         return "Prepack upload for John Doe: no reply packet waiting in C:\\\\UPLOADS \\(" + t.root / "UPLOADS" + "\\)";
       }},
      {"a fatal error", down, {}, "/nonexistent-work-drive", 4,
       [](PrepackSummaryTest&) {
         return std::string(
             "Prepack download for John Doe: ended by Fatal Error: Cannot access work directory "
             "\\[D:\\\\KAVEL2\\.WRK\\] \\(.*KAVEL2\\.LCK: No such file or directory.*\\)");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.Files.clear();
    board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n");
    CallerLastRead(0);
    // Clearing board.Files changes just the description in memory, so a packet an earlier case
    // left on disk is deleted here. When there is none, remove fails and the result is ignored.
    std::remove((root / "UPLOADS/NONAME.REP").c_str());
    if (c.setUp) c.setUp(*this);
    WriteBoard();
    // The log may hold the runs of earlier cases; its size now marks where this run's part starts.
    const size_t logBefore = NodeLog().size();
    const Ended e = RunDoor(c.args, c.drive);
    EXPECT_EQ(e.code, c.code) << e.all;
    const std::string pattern = c.summary(*this);
    // regex_match must cover the whole line, so text before or after the summary fails the case.
    EXPECT_TRUE(std::regex_match(e.last, std::regex(pattern))) << e.last << "\n" << pattern;
    // Leaves out just the fatal error case, the one row with its own drive. The missing download
    // directory also ends with 4 but is still looked up in the log.
    if (c.code == 0 || c.drive.empty()) {
      EXPECT_TRUE(Has(NodeLog().substr(logBefore), e.last)) << NodeLog().substr(logBefore);
    }
  }
}

// What became of each reply: posted, posted to the sysop instead,
// refused as a duplicate, or a control message.
TEST_F(PrepackSummaryTest, TheUploadCountsWhatBecameOfEachReply) {
  // In order: posted, refused as the same message again, diverted because of conference 77,
  // handled as a control message, posted. The diverted one counts as posted too, which gives 3
  // posted, 1 diverted, 1 refused and 1 control.
  PutRep({Reply(1, "ALL", "Hello"), Reply(1, "ALL", "Hello"), Reply(77, "ALL", "Lost"), Reply(1, "KAVEL", "RESET"),
          Reply(1, "ALL", "Again")});
  WriteBoard();
  ASSERT_TRUE(Start({".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"}));
  std::string summary;
  // The menu's return code is thrown as DoorExit, so that Run ends with it.
  ASSERT_EQ(Run([&](Context& x) { throw DoorExit{RunMainMenu(x, &summary)}; }), 0) << shown;
  EXPECT_TRUE(Has(summary, ": 3 replies posted (1 diverted to the sysop), 1 refused as duplicates, 1 control message "
                           "handled; renamed to NONAME.REP."))
      << summary << shown;
}

}  // namespace
}  // namespace kavel::test
