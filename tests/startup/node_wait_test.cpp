// How long a run on a node in use takes to give up: a prepack run waits
// as long as KAVEL_NODE_WAIT says (a value it cannot use is named, with
// what it uses instead) and ends as soon as the wait is over; a call keeps
// the pause that lets the caller read why it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "door/core/fatal_error.h"
#include "door/startup/node_lock.h"
#include "fixtures/context/door_context.h"
#include "platform/run_lock.h"
#include "tests/support/sending_board.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(NodeWaitSetting, AValueItCannotUseIsNamedWithWhatIsUsedInstead) {
  struct Case {
    const char* value;
    int seconds;
    const char* problem;  // "" when the value is used as set
  } cases[] = {
      {nullptr, 900, ""},
      {"", 900, ""},
      {"0", 0, ""},
      {"10", 10, ""},
      {"+10", 10, ""},
      {"86400", 86400, ""},
      {"abc", 900, "KAVEL_NODE_WAIT [abc] is not a number of seconds - using the default, 900 seconds"},
      {"10s", 900, "KAVEL_NODE_WAIT [10s] is not a number of seconds - using the default, 900 seconds"},
      {" 10", 900, "KAVEL_NODE_WAIT [ 10] is not a number of seconds - using the default, 900 seconds"},
      {"-", 900, "KAVEL_NODE_WAIT [-] is not a number of seconds - using the default, 900 seconds"},
      {"-5", 900, "KAVEL_NODE_WAIT [-5] is below 0 - using the default, 900 seconds"},
      {"86401", 86400, "KAVEL_NODE_WAIT [86401] is more than a day - using 86400 seconds"},
      {"99999999999", 86400, "KAVEL_NODE_WAIT [99999999999] is more than a day - using 86400 seconds"},
      {"99999999999999999999999", 86400,
       "KAVEL_NODE_WAIT [99999999999999999999999] is more than a day - using 86400 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    const NodeWait wait = ReadNodeWait(c.value);
    EXPECT_EQ(wait.Seconds, c.seconds);
    EXPECT_EQ(wait.Problem, c.problem);
  }
}

class NodeWaitTest : public SendingTest {
 public:
  NodeWaitTest() { board.AddFile("C:\\QWK\\README.TXT", "Packets land here.\r\n"); }

  // Start-up in-process with the fatal error's pause set to `pauseMs`:
  // how it ended (nullopt: the session started) and how long it took.
  struct Ended {
    std::optional<int> code;
    std::chrono::milliseconds took{};
  };
  Ended StartWithPause(const std::vector<std::string>& args, int pauseMs) {
    NewContext();
    ctx().terminal.FatalPauseMs = pauseMs;
    const auto start = std::chrono::steady_clock::now();
    Ended e;
    e.code = fixture::StartDoorSession(ctx(), args);
    e.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return e;
  }

  // Holds node 2 as another run would, until the test ends.
  void HoldTheNode() {
    std::string holder;
    ASSERT_EQ(dos::TakeRunLock(work.path() + "/KAVEL2.LCK", "cron job, pid 1, since dawn", nodeHolder, holder), dos::Ok);
  }

  dos::RunLock nodeHolder;
};

const std::vector<std::string> PrepackDownload = {".", "D:", "/PD:John", "Doe", "C:\\QWK"};
const std::vector<std::string> PrepackUpload = {".", "D:", "/PU:John", "Doe", "C:\\QWK"};
const std::vector<std::string> LocalLogon = {".", "D:", "/LL:John", "Doe"};

// A prepack run has no caller to read the fatal error: it ends when the
// wait does. The pause, were it taken, would far outlast the bound.
TEST_F(NodeWaitTest, APrepackRunEndsAsSoonAsItsWaitIsOver) {
  constexpr int Pause = 120000;
  constexpr auto Bound = std::chrono::milliseconds(Pause / 2);
  WriteBoard();
  HoldTheNode();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* wait;
  } cases[] = {
      {"download, no wait", PrepackDownload, "0"},
      {"upload, no wait", PrepackUpload, "0"},
      {"download, a second's wait", PrepackDownload, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnv("KAVEL_NODE_WAIT", c.wait);
    const size_t logBefore = Log().size();
    const Ended e = StartWithPause(c.args, Pause);
    EXPECT_EQ(e.code, 4) << shown;
    EXPECT_GE(e.took, std::chrono::seconds(std::stoi(c.wait)));
    EXPECT_LT(e.took, Bound);
    EXPECT_TRUE(Has(Log().substr(logBefore), "Fatal Error: Node 2 is in use [cron job, pid 1, since dawn] - waited " +
                                                 std::string(c.wait) + " seconds"))
        << Log();
  }
}

TEST_F(NodeWaitTest, ACallKeepsThePauseBeforeItEnds) {
  constexpr int Pause = 300;
  WriteBoard();
  HoldTheNode();
  const Ended e = StartWithPause(LocalLogon, Pause);
  EXPECT_EQ(e.code, 0) << shown;
  EXPECT_GE(e.took, std::chrono::milliseconds(Pause));
  EXPECT_TRUE(Has(Log(), "Fatal Error: Node 2 is in use [cron job, pid 1, since dawn]")) << Log();
}

// A value the wait cannot use is said at every prepack run, on the
// sysop's screen and in the log, before it comes to waiting; a call,
// which never waits, does not mention it.
TEST_F(NodeWaitTest, ABadValueIsNamedAtEveryPrepackRun) {
  const std::string warning = "WARNING: KAVEL_NODE_WAIT [-5] is below 0 - using the default, 900 seconds";
  WriteBoard();
  SetEnv("KAVEL_NODE_WAIT", "-5");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool named;
  } cases[] = {
      {"prepack download", PrepackDownload, true},
      {"prepack upload", PrepackUpload, true},
      {"local logon", LocalLogon, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    const size_t logBefore = Log().size();
    const Ended e = StartWithPause(c.args, 0);
    ASSERT_EQ(e.code, std::nullopt) << shown;
    EXPECT_EQ(Has(shown, warning), c.named) << shown;
    EXPECT_EQ(Has(Log().substr(logBefore), warning), c.named) << Log();
    EXPECT_EQ(Run([](Context&) { throw CallEnded{}; }), 0);  // log-off lets go of the node
  }
}

}  // namespace
}  // namespace kavel::test
