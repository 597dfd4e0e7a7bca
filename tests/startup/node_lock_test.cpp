// A run holds its node for its whole life: a second run on the node never
// empties the work directory of the first. The built door, in processes of
// its own, as cron and the host would start it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/caller_harness.h"
#include "tests/support/sending_board.h"

namespace kavel::test {
namespace {

constexpr int ExitWaitMs = 60000;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

class NodeLockTest : public SendingTest {
 public:
  NodeLockTest() { board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n"); }

  std::unique_ptr<CallerHarness> StartDoor(const std::vector<std::string>& args, const std::string& wait = "") {
    auto door = std::make_unique<CallerHarness>(CallerHarness::Line::None);
    PassEnv(*door);
    if (!wait.empty()) door->SetEnv("KAVEL_NODE_WAIT", wait);
    door->StartProgram(KAVEL_BIN_DIR "/kavel", args);
    return door;
  }

  // A local logon of the built door that sits at the main menu, holding
  // node 2, with a file of its own in the work directory.
  std::unique_ptr<CallerHarness> HoldingRun() {
    WriteBoard();
    auto holder = StartDoor({".", "D:", "/LL:John", "Doe"});
    EXPECT_TRUE(holder->WaitForTranscript("G)oodbye: ", 20000)) << holder->Transcript() << holder->Errors();
    WriteFile(WorkDir() + "/MESSAGES.DAT", "the holder's packet in the making");
    return holder;
  }

  std::string LockFile() const { return work.path() + "/KAVEL2.LCK"; }
  std::string NodeLog() const { return Exists(HostFile("KAVEL2.LOG")) ? ReadFile(HostFile("KAVEL2.LOG")) : ""; }
};

// A second run of any kind on a node in use ends without touching the
// work directory and says what holds the node; a prepack run waits first.
TEST_F(NodeLockTest, ASecondRunLeavesTheNodeAlone) {
  auto holder = HoldingRun();
  const std::string record = ReadFile(LockFile());
  ASSERT_TRUE(record.starts_with("local logon, pid ")) << record;
  const std::string inUse = "Node 2 is in use [" + record.substr(0, record.size() - 1) + "]";

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    bool waits;  // a prepack run, which ends with its summary
  } cases[] = {
      {"Prepack download", {".", "D:", "/PD:John", "Doe", "C:\\QWK"}, 4, true},
      {"Prepack upload", {".", "D:", "/PU:John", "Doe", "C:\\QWK"}, 4, true},
      {"local logon", {".", "D:", "/LL:John", "Doe"}, 0, false},
      {"host-started call", {".", "D:"}, 0, false},
      {"host-started call, option H", {"H", "D:"}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t logBefore = NodeLog().size();
    auto second = StartDoor(c.args, "1");
    second->CloseLocal();
    int code = -1;
    ASSERT_TRUE(second->WaitExit(ExitWaitMs, code)) << second->Transcript();
    EXPECT_EQ(code, c.code) << second->Transcript();
    const std::string shown = second->Transcript();
    // The screen breaks the long line; the log has it whole.
    EXPECT_TRUE(Has(shown, "Fatal Error: Node 2 is in use [local logon, pid ")) << shown;
    EXPECT_EQ(Has(shown, inUse + ": waiting up to 1 seconds"), c.waits) << shown;
    const std::string log = NodeLog().substr(logBefore);
    EXPECT_TRUE(Has(log, "Fatal Error: " + inUse + (c.waits ? " - waited 1 seconds" : ""))) << log;
    if (c.waits) {
      EXPECT_TRUE(shown.ends_with(std::string(c.name) + " for John Doe: ended by Fatal Error: " + inUse +
                                  " - waited 1 seconds\n"))
          << shown;
    }
    EXPECT_EQ(ReadFile(WorkDir() + "/MESSAGES.DAT"), "the holder's packet in the making");
    EXPECT_EQ(ReadFile(LockFile()), record) << "the holder's record stays";
    EXPECT_TRUE(holder->Running());
  }
  EXPECT_FALSE(Exists(root / "QWK/NONAME.QWK"));

  holder->SendLocal("Q\r");
  int code = -1;
  ASSERT_TRUE(holder->WaitExit(ExitWaitMs, code)) << holder->Transcript();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(Exists(LockFile())) << "the lock file goes with the run";
  EXPECT_FALSE(Exists(WorkDir()));
}

// A prepack run that finds the node in use waits, and builds its packet
// once the holder has ended.
TEST_F(NodeLockTest, APrepackRunWaitsForTheNode) {
  auto holder = HoldingRun();
  auto prepack = StartDoor({".", "D:", "/PD:John", "Doe", "C:\\QWK"}, "60");
  prepack->CloseLocal();
  ASSERT_TRUE(prepack->WaitForTranscript("waiting up to 60 seconds", 20000)) << prepack->Transcript();
  EXPECT_EQ(ReadFile(WorkDir() + "/MESSAGES.DAT"), "the holder's packet in the making");

  holder->SendLocal("Q\r");
  int code = -1;
  ASSERT_TRUE(holder->WaitExit(ExitWaitMs, code)) << holder->Transcript();
  ASSERT_TRUE(prepack->WaitExit(ExitWaitMs, code)) << prepack->Transcript();
  EXPECT_EQ(code, 0) << prepack->Transcript();
  EXPECT_EQ(ReadFile(root / "QWK/NONAME.QWK").substr(0, 2), "PK") << prepack->Transcript();
  EXPECT_TRUE(Has(NodeLog(), "Node 2 is free")) << NodeLog();
  EXPECT_FALSE(Exists(LockFile()));
}

}  // namespace
}  // namespace kavel::test
