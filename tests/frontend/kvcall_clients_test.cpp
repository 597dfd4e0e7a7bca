// kvcall under real clients on loopback: the Debian telnet client against
// kvcall started once per accepted connection (as socket activation with
// Accept=yes starts it), and the OpenSSH client against a test sshd whose
// key or ForceCommand starts it; a packet down and a REP up by Z-modem
// over the SSH connection.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/caller_harness.h"
#include "tests/support/front_board.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/remote_call.h"
#include "tests/support/sending_board.h"
#include "tests/support/standin_run.h"
#include "tests/support/test_sshd.h"
#include "tests/support/tmux_session.h"

namespace kavel::test {
namespace {

constexpr int CallMs = 30000;
constexpr const char* KvCall = KAVEL_BIN_DIR "/kvcall";
constexpr const char* Password = "harbour-light";

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

enum class Client { Telnet, SshKey, SshForceCommand };

struct ClientPath {
  const char* Case;
  Client Kind;
};

class KvCallClientTest : public ::testing::TestWithParam<ClientPath> {};

// Each client in a terminal logs on, reaches the door's main menu and
// logs off; the terminal's answer to the cursor request is the drop
// file's ANSI, and the peer's address is the log's.
TEST_P(KvCallClientTest, LogsOnReachesTheMenuAndLogsOff) {
  const Client kind = GetParam().Kind;
  if (kind == Client::Telnet && access("/usr/bin/telnet", X_OK) != 0)
    GTEST_SKIP() << "no telnet client (scripts/install-deps adds inetutils-telnet)";
  FrontBoard board(1, kind == Client::SshKey ? "KEY_LOGONS=YES\n" : "");
  board.SetPassword("JOHN DOE", Password);
  const std::string kvcall = std::string(KvCall) + " --config " + board.ConfigPath();
  LoopbackListener listener;
  std::unique_ptr<TestSshd> sshd;
  std::string client;
  if (kind == Client::Telnet) {
    ASSERT_GT(listener.Port(), 0);
    client = "telnet 127.0.0.1 " + std::to_string(listener.Port());
  } else {
    sshd = std::make_unique<TestSshd>(
        kind == Client::SshKey ? "restrict,pty,command=\"" + kvcall + " --caller 'John Doe'\"" : "",
        kind == Client::SshForceCommand ? "ForceCommand " + kvcall + "\n" : "");
    if (!sshd->Unavailable().empty()) GTEST_SKIP() << sshd->Unavailable();
    client = sshd->ClientCommand();
  }
  TempDir state;
  // The pane stays after the client has ended, to be read.
  TmuxSession tmux(state.path(), state.path(), client + "; echo CLIENT-ENDED; sleep 60");
  ASSERT_TRUE(tmux.Started());
  pid_t started = -1;
  if (kind == Client::Telnet) {
    // The listener's part: kvcall on the accepted connection, with
    // nothing else of the test's open.
    const int connection = listener.Accept(10000, false);
    ASSERT_GE(connection, 0) << tmux.Screen();
    started = Spawn("", {KvCall, "--config", board.ConfigPath()}, connection, connection);
    close(connection);
  }

  if (kind != Client::SshKey) {
    ASSERT_TRUE(tmux.WaitFor("Your name: ", CallMs)) << tmux.Screen() << board.Log();
    tmux.Type("John Doe");
    tmux.Key("Enter");
    ASSERT_TRUE(tmux.WaitFor("Password: ", CallMs)) << tmux.Screen();
    tmux.Type(Password);
    tmux.Key("Enter");
  }
  ASSERT_TRUE(tmux.WaitFor("G)oodbye: ", CallMs)) << tmux.Screen() << board.Log() << (sshd ? sshd->Log() : "");
  const std::string screen = tmux.Screen();
  EXPECT_FALSE(Has(screen, Password)) << screen;
  EXPECT_FALSE(Has(screen, "(Y/N)?")) << screen;
  const std::string drop = ReadFile(board.NodeDir(1) + "/GTUSER.BBS");
  EXPECT_TRUE(Has(drop, " 115200 ANSI ")) << drop;

  tmux.Type("G");
  tmux.Key("Enter");
  ASSERT_TRUE(tmux.WaitFor("CLIENT-ENDED", CallMs)) << tmux.Screen();
  EXPECT_TRUE(Has(tmux.Screen(), "Thanks for calling Harbour Light BBS.")) << tmux.Screen();
  if (started > 0) {
    EXPECT_EQ(WaitChild(started, CallMs), 0) << board.Log();
  }
  const std::string log = board.Log();
  EXPECT_TRUE(Has(log, kind == Client::Telnet ? "connection from 127.0.0.1 (telnet)"
                                               : "connection from 127.0.0.1 (terminal)")) << log;
  EXPECT_TRUE(Has(log, kind == Client::SshKey ? "logon \"JOHN DOE\" from 127.0.0.1 by SSH key"
                                               : "logon \"JOHN DOE\" from 127.0.0.1\n")) << log;
  EXPECT_TRUE(Has(log, "on node 1 ended, exit code 0")) << log;
  EXPECT_FALSE(Exists(board.NodeDir(1) + "/GTUSER.BBS"));
}

INSTANTIATE_TEST_SUITE_P(Clients, KvCallClientTest,
                         ::testing::Values(ClientPath{"Telnet", Client::Telnet},
                                           ClientPath{"SshKeyIsTheLogon", Client::SshKey},
                                           ClientPath{"SshForceCommandAsks", Client::SshForceCommand}),
                         [](const auto& info) { return std::string(info.param.Case); });

// The caller's side is ssh on a socket of the harness, so that lrzsz can
// run on that socket while the door runs on the session's pty.
TEST(KvCallTransferTest, APacketComesDownAndAReplyGoesUpOverSsh) {
  FrontBoard board(1, "KEY_LOGONS=YES\nPATH=" KAVEL_BIN_DIR ":/usr/bin:/bin\nCOMSPEC=" KAVEL_BIN_DIR "/command\n");
  const std::string kvcall = std::string(KvCall) + " --config " + board.ConfigPath();
  TestSshd sshd("restrict,pty,command=\"" + kvcall + " --caller 'John Doe'\"", "");
  if (!sshd.Unavailable().empty()) GTEST_SKIP() << sshd.Unavailable();
  TempDir callerDir;
  std::string reply = ReplyFile("Sent over SSH");
  reply.replace(0, 7, "HARBOUR");
  WriteFile(callerDir / "HARBOUR.REP", MakeZip({{"HARBOUR.MSG", reply}}));

  CallerHarness h(CallerHarness::Line::Stdio);
  std::vector<std::string> args = sshd.Client();
  const std::string ssh = args.front();
  args.erase(args.begin());
  h.StartProgram(ssh, args);
  // Nothing on this side answers the cursor request.
  ASSERT_TRUE(h.WaitFor("(Y/N)? ", CallMs)) << h.Received() << h.Errors() << sshd.Log();
  h.Send("N\r");
  ASSERT_TRUE(h.WaitFor("G)oodbye: ", CallMs)) << h.Received() << board.Log();
  // The logon's lines end in CR LF as sent, not CR CR LF from the pty.
  EXPECT_FALSE(Has(h.Received(), "\r\r\n")) << h.Received();
  h.Consume();
  h.Send("D\r");
  ASSERT_TRUE(h.WaitFor(ZmodemStart, CallMs)) << h.Received();
  EXPECT_EQ(h.RunOnLine({"rz", "-b"}, callerDir.path(), 60000), 0) << h.Errors();
  // The door offers to hang up after a download, counting down; the caller
  // stays. (rz may have read the text that came just after the transfer,
  // and a loaded machine may be seconds into the count: the wait is for
  // the count's next tick, whichever it is.)
  h.Consume();
  ASSERT_TRUE(h.WaitFor("\b\b", CallMs)) << h.Received();
  h.Send("\x1b");
  ASSERT_TRUE(h.WaitFor("G)oodbye: ", CallMs)) << h.Received();
  ASSERT_TRUE(Exists(callerDir / "HARBOUR.QWK")) << h.Received();
  EXPECT_EQ(RunIn(callerDir.path(), {"/usr/bin/unzip", "-qq", "HARBOUR.QWK", "MESSAGES.DAT"}), 0);
  EXPECT_TRUE(Has(ReadFile(callerDir / "MESSAGES.DAT"), "Swap meet on Saturday"));

  h.Consume();
  h.Send("U\r");
  ASSERT_TRUE(h.WaitFor(ZmodemReady, CallMs)) << h.Received();
  EXPECT_EQ(h.RunOnLine({"sz", "-b", "HARBOUR.REP"}, callerDir.path(), 60000), 0) << h.Errors();
  ASSERT_TRUE(h.WaitFor("G)oodbye: ", CallMs)) << h.Received();
  EXPECT_TRUE(Has(h.Received(), "Subject: Sent over SSH")) << h.Received();
  // The reply is in General's message base on the board.
  bool posted = false;
  for (const std::string& name : FileNames(board.DataNative("GENERAL")))
    posted = posted || Has(ReadFile(board.DataNative("GENERAL/" + name)), "Sent over SSH");
  EXPECT_TRUE(posted);
  h.Send("G\r");
  int code = -1;
  ASSERT_TRUE(h.WaitExit(CallMs, code)) << h.Received();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Has(board.Log(), "ended, exit code 0")) << board.Log();
}

}  // namespace
}  // namespace kavel::test
