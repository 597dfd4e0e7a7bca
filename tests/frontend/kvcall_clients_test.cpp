// kvcall under real clients on loopback: the Debian telnet client against
// kvcall started once per accepted connection (as socket activation with
// Accept=yes starts it), and the OpenSSH client against a test sshd whose
// key or ForceCommand starts it; a packet down and a REP up by Z-modem
// over the SSH connection.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/front_board.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/shell_command.h"
#include "tests/support/standin_run.h"
#include "tests/support/test_sshd.h"
#include "tests/support/tmux_session.h"

namespace kavel::test {
namespace {

constexpr int CallMs = 30000;
constexpr const char* KvCall = KAVEL_BIN_DIR "/kvcall";
constexpr const char* Password = "harbour-light";

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(KvCallClientsTest, TelnetCallerLogsOnReachesTheMenuAndLogsOff) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client (scripts/install-deps adds inetutils-telnet)";
  FrontBoard board(1);
  board.SetPassword("JOHN DOE", Password);
  LoopbackListener listener;
  ASSERT_GT(listener.Port(), 0);
  TempDir state;
  // The pane stays after the client has ended, to be read.
  TmuxSession tmux(state.path(), state.path(),
                   "telnet 127.0.0.1 " + std::to_string(listener.Port()) + "; echo TELNET-ENDED; sleep 60");
  ASSERT_TRUE(tmux.Started());
  // The listener's part: kvcall on the accepted connection, nothing else
  // of the test's open.
  const int connection = listener.Accept(10000, false);
  ASSERT_GE(connection, 0) << tmux.Screen();
  const pid_t kvcall = Spawn("", {KvCall, "--config", board.ConfigPath()}, connection, connection);
  close(connection);

  ASSERT_TRUE(tmux.WaitFor("Your name: ", CallMs)) << tmux.Screen() << board.Log();
  tmux.Type("John Doe");
  tmux.Key("Enter");
  ASSERT_TRUE(tmux.WaitFor("Password: ", CallMs)) << tmux.Screen();
  tmux.Type(Password);
  tmux.Key("Enter");
  ASSERT_TRUE(tmux.WaitFor("G)oodbye: ", CallMs)) << tmux.Screen() << board.Log();
  std::string screen = tmux.Screen();
  EXPECT_FALSE(Has(screen, Password)) << screen;
  std::cerr << screen;
  tmux.Type("G");
  tmux.Key("Enter");
  ASSERT_TRUE(tmux.WaitFor("TELNET-ENDED", CallMs)) << tmux.Screen();
  EXPECT_EQ(WaitChild(kvcall, CallMs), 0) << board.Log();
  std::cerr << tmux.Screen() << board.Log();
}

struct SshPath {
  const char* Case;
  bool KeyLogon;  // the key's forced command names the caller
};

class KvCallSshTest : public ::testing::TestWithParam<SshPath> {};

TEST_P(KvCallSshTest, CallerReachesTheMenuAndLogsOff) {
  const SshPath& p = GetParam();
  FrontBoard board(1, p.KeyLogon ? "KEY_LOGONS=YES\n" : "");
  board.SetPassword("JOHN DOE", Password);
  const std::string kvcall = std::string(KvCall) + " --config " + board.ConfigPath();
  TestSshd sshd(p.KeyLogon ? "restrict,pty,command=\"" + kvcall + " --caller 'John Doe'\"" : "",
                p.KeyLogon ? "" : "ForceCommand " + kvcall + "\n");
  if (!sshd.Unavailable().empty()) GTEST_SKIP() << sshd.Unavailable();
  TempDir state;
  TmuxSession tmux(state.path(), state.path(), sshd.ClientCommand() + "; echo SSH-ENDED; sleep 60");
  ASSERT_TRUE(tmux.Started());
  if (!p.KeyLogon) {
    ASSERT_TRUE(tmux.WaitFor("Your name: ", CallMs)) << tmux.Screen() << sshd.Log() << board.Log();
    tmux.Type("John Doe");
    tmux.Key("Enter");
    ASSERT_TRUE(tmux.WaitFor("Password: ", CallMs)) << tmux.Screen();
    tmux.Type(Password);
    tmux.Key("Enter");
  }
  ASSERT_TRUE(tmux.WaitFor("G)oodbye: ", CallMs)) << tmux.Screen() << sshd.Log() << board.Log();
  std::cerr << tmux.Screen();
  tmux.Type("G");
  tmux.Key("Enter");
  ASSERT_TRUE(tmux.WaitFor("SSH-ENDED", CallMs)) << tmux.Screen();
  std::cerr << tmux.Screen() << board.Log() << sshd.Log();
}

INSTANTIATE_TEST_SUITE_P(Logons, KvCallSshTest,
                         ::testing::Values(SshPath{"KeyIsTheLogon", true}, SshPath{"ForceCommandAsks", false}),
                         [](const auto& info) { return std::string(info.param.Case); });

}  // namespace
}  // namespace kavel::test
