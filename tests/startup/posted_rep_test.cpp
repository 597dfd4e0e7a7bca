// What a prepack upload leaves of the REP in its directory: one whose
// replies were all dealt with is renamed with the time of the run, so the
// next run does not read it again; one that could not be posted stays.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "door/core/fatal_error.h"
#include "door/startup/call_end.h"
#include "door/terminal/clock.h"
#include "tests/support/caller_harness.h"
#include "tests/support/sending_board.h"
#include "tests/support/shell_command.h"
#include "tests/support/standin_run.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

const std::vector<std::string> PrepackUpload = {".", "D:", "/PU:John", "Doe", "C:\\UPLOADS"};

class PostedRepTest : public SendingTest {
 public:
  PostedRepTest() {
    board.Host.UploadDir = "C:\\UPLOADS";
    std::tm local{};
    localtime_r(&runTime, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    stamp = text;
  }

  std::string Rep() const { return root / "UPLOADS/NONAME.REP"; }
  std::string PacketOf(const std::vector<ReplySpec>& replies) const {
    return MakeZip({{"NONAME.MSG", ReplyPacketFile(replies)}});
  }
  size_t GeneralMessages() const {
    return ReadFile(board.Native(board.Conferences.front().Dir + "\\MESSAGE.CTL")).size() / 128 - 1;
  }

  // A /PU run in-process whose clock stands at runTime: its exit code,
  // with its summary in `summary`. `started` runs once start-up is done.
  int RunUpload(const std::function<void(PostedRepTest&)>& started = {}) {
    if (!Start(PrepackUpload)) return -1;
    if (started) started(*this);
    ctx().terminal.ReadClock = [t = runTime] { return LocalDateTime(t); };
    summary.clear();
    const std::optional<int> code = Run([&](Context& x) { throw DoorExit{RunMainMenu(x, &summary)}; });
    return code.value_or(-1);
  }

  const std::time_t runTime = std::time(nullptr);
  std::string stamp;  // runTime as the renamed REP shows it
  std::string summary;
};

// Every reply posted, refused as a duplicate or handled: the REP is out
// of the next run's way, under a name that keeps it for the sysop; a
// second run the same second gets a name of its own.
TEST_F(PostedRepTest, AReadPacketIsRenamedAndNotReadAgain) {
  const std::string packet = PacketOf({{1, "Hello"}});
  const std::string posted = "NONAME.REP." + stamp + ".OK";
  const std::string again = "NONAME.REP." + stamp + "-2.OK";
  struct Pass {
    const char* name;
    std::string renamed;
    const char* tally;
  } passes[] = {
      {"posted", posted, "1 reply posted (0 diverted to the sysop), 0 refused as duplicates"},
      {"refused as a duplicate", again, "0 replies posted (0 diverted to the sysop), 1 refused as duplicates"},
  };
  board.AddFile("C:\\UPLOADS\\README.TXT", "REPs land here.\r\n");
  WriteBoard();
  const size_t before = GeneralMessages();
  for (const Pass& r : passes) {
    SCOPED_TRACE(r.name);
    WriteFile(Rep(), packet);
    const size_t logBefore = Log().size();
    ASSERT_EQ(RunUpload(), 0) << shown;
    EXPECT_TRUE(Has(summary, r.tally)) << summary;
    EXPECT_TRUE(summary.ends_with("; renamed to " + r.renamed + "\n")) << summary;
    EXPECT_FALSE(Exists(Rep()));
    EXPECT_EQ(ReadFile(root / "UPLOADS/" + r.renamed), packet);
    EXPECT_TRUE(Has(Log().substr(logBefore), "Renamed [C:\\UPLOADS\\NONAME.REP] to [" + r.renamed + "]")) << Log();
  }
  EXPECT_EQ(GeneralMessages(), before + 1);
  EXPECT_EQ(FileNames(root / "UPLOADS"), (std::vector<std::string>{again, posted, "README.TXT"}));

  // The next night's run finds nothing to do.
  ASSERT_EQ(RunUpload(), 0) << shown;
  EXPECT_TRUE(Has(summary, "no reply packet waiting in C:\\UPLOADS")) << summary;
  EXPECT_EQ(GeneralMessages(), before + 1);
}

// A REP nothing could be read from, or one a fatal error cut short, stays
// as it was: the run after the fix posts what is left of it (what was
// posted is refused then as a duplicate).
TEST_F(PostedRepTest, APacketThatWasNotReadWholeStays) {
  struct Case {
    const char* name;
    std::string packet;
    std::function<void(PostedRepTest&)> started;
    size_t posted;
  } cases[] = {
      {"not an archive", "this is no packet", {}, 0},
      {"no message file", MakeZip({{"NOTES.TXT", "nothing to post"}}), {}, 0},
      {"a fatal error after a reply was posted", PacketOf({{1, "Hello"}, {3, "Lost"}}),
       [](PostedRepTest& t) { t.BlockMessageBase(3); }, 1},
  };
  board.AddConference(3, "Tech");
  board.AddJoin(3, CallerFullName, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBoard();
    WriteFile(Rep(), c.packet);
    const size_t before = GeneralMessages();
    EXPECT_EQ(RunUpload(c.started), 4) << shown;
    EXPECT_EQ(GeneralMessages(), before + c.posted);
    EXPECT_EQ(ReadFile(Rep()), c.packet);
    EXPECT_EQ(FileNames(root / "UPLOADS"), std::vector<std::string>{"NONAME.REP"});
    EXPECT_FALSE(Has(Log(), "Renamed [")) << Log();
  }
}

// An upload directory the door may read but not change: the replies are
// posted, and the summary says why the REP is still there.
TEST_F(PostedRepTest, APacketThatCannotBeRenamedIsNamedInTheSummary) {
  WriteBoard();
  WriteFile(Rep(), PacketOf({{1, "Hello"}}));
  const size_t before = GeneralMessages();
  const std::string uploads = root / "UPLOADS";
  std::string door = ShellQuoted(KAVEL_BIN_DIR "/kavel");
  for (const std::string& arg : PrepackUpload) door += " " + ShellQuoted(arg);
  const std::string script = "mount --bind " + ShellQuoted(uploads) + " " + ShellQuoted(uploads) +
                             " && mount -o remount,bind,ro " + ShellQuoted(uploads) +
                             " 2>/dev/null || { echo no-mount; exit 0; }; " + door +
                             " </dev/null; echo \"exit $?\"";
  const ShellResult run = RunShell("unshare -rm sh -c " + ShellQuoted(script) + " 2>/dev/null || echo no-mount");
  if (Has(run.out, "no-mount")) GTEST_SKIP() << "no read-only mount can be made here";
  EXPECT_TRUE(Has(run.out, "exit 0")) << run.out;
  EXPECT_TRUE(Has(run.out, "1 reply posted")) << run.out;
  EXPECT_TRUE(Has(run.out, "; not renamed to NONAME.REP.")) << run.out;
  EXPECT_TRUE(Has(run.out, "UPLOADS/NONAME.REP: Read-only file system), so the next run reads it again\n"))
      << run.out;
  EXPECT_EQ(GeneralMessages(), before + 1);
  EXPECT_EQ(FileNames(uploads), std::vector<std::string>{"NONAME.REP"});
}

}  // namespace
}  // namespace kavel::test
