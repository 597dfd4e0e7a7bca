// kvcall started as socket activation starts it, with a telnet client on
// the far side of the connection: the logon, its refusals and limits, the
// node it takes and the door it hands the caller to.
#include <signal.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/run_lock.h"
#include "tests/support/front_board.h"

namespace kavel::test {
namespace {

constexpr int CallMs = 30000;

struct Call {
  TelnetClient telnet{TelnetClient::Mode::Binary};
  CallerHarness h{CallerHarness::Line::Stdio};
  Call() {
    h.SetFilter(&telnet);
    // The client's answers to kvcall's offers may still be on their way
    // when a refused call has closed the connection.
    signal(SIGPIPE, SIG_IGN);
  }
};

// From the logon to the door's main menu: the ANSI question (the test's
// client does not answer the cursor request), then the door.
bool ReachMenu(CallerHarness& h) {
  if (!h.WaitFor("(Y/N)? ", CallMs)) return false;
  h.Send("N\r");
  return h.WaitFor("G)oodbye: ", CallMs);
}

int EndCall(CallerHarness& h) {
  h.Consume();
  h.Send("G\r");
  int code = -1;
  return h.WaitExit(CallMs, code) ? code : -1;
}

std::set<int> HandedNodes(const std::string& log) {
  std::set<int> nodes;
  static const std::regex handOff("hand-off of .* to node ([0-9]+)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), handOff); it != std::sregex_iterator(); ++it)
    nodes.insert(std::stoi((*it)[1]));
  return nodes;
}

TEST(KvCallTest, ACallerLogsOnAndIsHandedToTheFirstFreeNode) {
  FrontBoard board(2);
  board.SetPassword("JOHN DOE", "harbour-light");
  std::string holder;
  dos::RunLock hostCall;  // node 1 is busy with a host-started call
  ASSERT_EQ(dos::TakeRunLock(board.NodeLockDos(1), "host-started call", hostCall, holder), dos::Ok);

  Call call;
  board.StartCall(call.h);
  ASSERT_TRUE(LogOn(call.h, "john  doe", "harbour-light")) << call.h.Received();
  ASSERT_TRUE(ReachMenu(call.h)) << call.h.Received() << board.Log();
  EXPECT_NE(call.h.Received().find("John Doe"), std::string::npos);
  // The drop file is the node's while the call lasts, and the door holds
  // the node through the lock the front end took.
  const std::string drop = ReadFile(board.NodeDir(2) + "/GTUSER.BBS");
  EXPECT_EQ(drop.rfind("1 John Doe ", 0), 0u) << drop;
  EXPECT_NE(drop.find(" 115200 NOANSI 1 60 60 "), std::string::npos) << drop;
  EXPECT_FALSE(Exists(board.NodeDir(1) + "/GTUSER.BBS"));
  std::string seen;
  EXPECT_TRUE(dos::RunLockHeld(board.NodeLockDos(2), seen));
  EXPECT_NE(seen.find("host-started call"), std::string::npos) << seen;  // the door's own record now

  EXPECT_EQ(EndCall(call.h), 0);
  EXPECT_FALSE(Exists(board.NodeDir(2) + "/GTUSER.BBS"));
  EXPECT_FALSE(dos::RunLockHeld(board.NodeLockDos(2), seen));
  const std::string log = board.Log();
  EXPECT_NE(log.find("logon \"JOHN DOE\" from local"), std::string::npos) << log;
  EXPECT_EQ(HandedNodes(log), std::set<int>{2}) << log;
  EXPECT_NE(log.find("ended, exit code 0"), std::string::npos) << log;
  EXPECT_EQ(log.find("harbour-light"), std::string::npos);
}

struct Refusal {
  const char* Case;
  std::string Name, Password;
  const char* Shown;
  const char* Logged;
};

class KvCallRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(KvCallRefusalTest, IsToldAndLoggedAndTheCallEnds) {
  const Refusal& r = GetParam();
  FrontBoard board(1, "TRIES=1\n");
  board.SetPassword("JOHN DOE", "harbour-light");
  Call call;
  board.StartCall(call.h);
  ASSERT_TRUE(call.h.WaitFor("Your name: ", CallMs));
  call.h.Send(r.Name + "\r");
  if (std::string(r.Case) != "long name") {
    ASSERT_TRUE(call.h.WaitFor("Password: ", CallMs)) << call.h.Received();
    call.h.Send(r.Password + "\r");
  }
  EXPECT_TRUE(call.h.WaitFor(r.Shown, CallMs)) << call.h.Received();
  int code = -1;
  ASSERT_TRUE(call.h.WaitExit(CallMs, code));
  EXPECT_EQ(code, 1);
  EXPECT_NE(board.Log().find(r.Logged), std::string::npos) << board.Log();
  EXPECT_TRUE(HandedNodes(board.Log()).empty());
  EXPECT_FALSE(Exists(board.NodeDir(1) + "/GTUSER.BBS"));
}

INSTANTIATE_TEST_SUITE_P(
    Logons, KvCallRefusalTest,
    ::testing::Values(
        Refusal{"wrong password", "John Doe", "harbour-lights", "Wrong name or password.", "(wrong password)"},
        Refusal{"unknown name", "Nobody Here", "harbour-light", "Wrong name or password.", "(unknown name)"},
        Refusal{"no password yet", "Rita Vance", "anything", "No KAVEL password is set for you yet",
                "no KAVEL password set"},
        Refusal{"long name", std::string(10 * 1024, 'A'), "", "A name has 30 characters at most.",
                "(name too long)"},
        Refusal{"megabyte password", "John Doe", std::string(1 << 20, 'x'), "Wrong name or password.",
                "(wrong password)"}),
    [](const auto& info) {
      std::string name = info.param.Case;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(KvCallTest, NulAndTelnetCommandsAreNeverPartOfTheName) {
  FrontBoard board(1);
  board.SetPassword("JOHN DOE", "harbour-light");
  Call call;
  board.StartCall(call.h);
  ASSERT_TRUE(call.h.WaitFor("Your name: ", CallMs));
  // NUL, a NOP and an option request inside the name, IAC IAC (a data
  // FFh) too: none of it is a character of a name.
  call.h.SendRaw(std::string("Jo\0hn\xff\xf1 \xff\xfb\x18\xff\xff"
                             "Doe\r", 17));
  ASSERT_TRUE(call.h.WaitFor("Password: ", CallMs));
  call.h.Send("harbour-light\r");
  ASSERT_TRUE(ReachMenu(call.h)) << call.h.Received() << board.Log();
  EXPECT_EQ(EndCall(call.h), 0);
}

TEST(KvCallTest, FailuresLockTheNameOutAcrossConnections) {
  FrontBoard board(1, "NAME_LOCKOUT=2/15\n");
  board.SetPassword("JOHN DOE", "harbour-light");
  {
    Call call;
    board.StartCall(call.h);
    ASSERT_TRUE(LogOn(call.h, "John Doe", "guess-one"));
    ASSERT_TRUE(call.h.WaitFor("Wrong name or password.", CallMs));
    ASSERT_TRUE(LogOn(call.h, "John Doe", "guess-two"));
    ASSERT_TRUE(call.h.WaitFor("Too many failed logons", CallMs)) << call.h.Received();
    int code = -1;
    ASSERT_TRUE(call.h.WaitExit(CallMs, code));
  }
  EXPECT_NE(board.Log().find("locked out name \"JOHN DOE\" after 2 failures in 15 minutes"), std::string::npos)
      << board.Log();
  // A new connection, a new front end: the right password no longer helps.
  Call again;
  board.StartCall(again.h);
  ASSERT_TRUE(again.h.WaitFor("Your name: ", CallMs));
  again.h.Send("John Doe\r");
  EXPECT_TRUE(again.h.WaitFor("Too many failed logons for this name: try again later.", CallMs))
      << again.h.Received();
  int code = -1;
  ASSERT_TRUE(again.h.WaitExit(CallMs, code));
  EXPECT_NE(board.Log().find("the name is locked out"), std::string::npos);
}

TEST(KvCallTest, FailuresFromOneAddressLockItOut) {
  FrontBoard board(1, "ADDRESS_LOCKOUT=2/15\nTRIES=1\n");
  for (const char* name : {"Nobody Here", "Someone Else"}) {
    Call call;
    call.h.SetEnv("REMOTE_ADDR", "192.0.2.7");
    board.StartCall(call.h);
    ASSERT_TRUE(LogOn(call.h, name, "x"));
    int code = -1;
    ASSERT_TRUE(call.h.WaitExit(CallMs, code));
  }
  Call call;
  call.h.SetEnv("REMOTE_ADDR", "192.0.2.7");
  board.StartCall(call.h);
  EXPECT_TRUE(call.h.WaitFor("Too many failed logons from your address", CallMs)) << call.h.Received();
  EXPECT_NE(board.Log().find("locked out address 192.0.2.7 after 2 failures"), std::string::npos) << board.Log();

  Call other;  // another address is not locked out
  other.h.SetEnv("REMOTE_ADDR", "192.0.2.8");
  board.StartCall(other.h);
  EXPECT_TRUE(other.h.WaitFor("Your name: ", CallMs)) << other.h.Received();
}

TEST(KvCallTest, ACallerIdleAtTheNamePromptIsDroppedAtTheTimeOut) {
  FrontBoard board(1, "LOGON_TIMEOUT=5\n");
  Call call;
  board.StartCall(call.h);
  ASSERT_TRUE(call.h.WaitFor("Your name: ", CallMs));
  EXPECT_TRUE(call.h.WaitFor("Logon time is up.", CallMs));
  EXPECT_TRUE(call.h.WaitLineClosed(CallMs));
  EXPECT_NE(board.Log().find("time-out at the name prompt"), std::string::npos) << board.Log();
}

TEST(KvCallTest, CallersBeyondTheFreeNodesAreToldTheLinesAreBusy) {
  // Nine nodes, the third busy with a host-started call: eight callers
  // get the other eight, each its own, and four are turned away.
  constexpr int Callers = 12;
  FrontBoard board(9);
  board.SetPassword("JOHN DOE", "harbour-light");
  std::string holder;
  dos::RunLock hostCall;
  ASSERT_EQ(dos::TakeRunLock(board.NodeLockDos(3), "host-started call", hostCall, holder), dos::Ok);

  std::vector<std::unique_ptr<Call>> calls;
  for (int i = 0; i < Callers; ++i) {
    calls.push_back(std::make_unique<Call>());
    board.StartCall(calls.back()->h);
  }
  for (auto& c : calls) ASSERT_TRUE(LogOn(c->h, "John Doe", "harbour-light"));
  for (auto& c : calls) ASSERT_TRUE(c->h.WaitFor("(Y/N)? ", CallMs)) << c->h.Received();
  for (auto& c : calls) c->h.Send("N\r");
  int inDoor = 0, busy = 0;
  for (auto& c : calls) {
    // Each ends either in the door or with the busy text.
    for (int waited = 0; waited < CallMs; waited += 100) {
      if (c->h.Received().find("G)oodbye: ") != std::string::npos) { ++inDoor; break; }
      if (c->h.Received().find("All lines are busy, call again later") != std::string::npos) { ++busy; break; }
      c->h.WaitFor("\x01", 100);  // reads what came; never matches
    }
  }
  EXPECT_EQ(inDoor, 8);
  EXPECT_EQ(busy, 4);
  const std::set<int> nodes = HandedNodes(board.Log());
  EXPECT_EQ(nodes, (std::set<int>{1, 2, 4, 5, 6, 7, 8, 9})) << board.Log();
  for (auto& c : calls)
    if (c->h.Received().find("G)oodbye: ") != std::string::npos) c->h.Send("G\r");
  for (auto& c : calls) {
    int code = -1;
    EXPECT_TRUE(c->h.WaitExit(CallMs, code));
  }
}

TEST(KvCallTest, AKeyLogonNeedsKeyLogonsOn) {
  FrontBoard board(1);
  Call call;
  board.StartCall(call.h, {"--caller", "John Doe"});
  EXPECT_TRUE(call.h.WaitFor("The board cannot take calls now.", CallMs)) << call.h.Received();
  int code = -1;
  ASSERT_TRUE(call.h.WaitExit(CallMs, code));
  EXPECT_NE(board.Log().find("KEY_LOGONS is off"), std::string::npos);

  FrontBoard keys(1, "KEY_LOGONS=YES\n");
  Call keyed;
  keys.StartCall(keyed.h, {"--caller", "John Doe"});
  ASSERT_TRUE(ReachMenu(keyed.h)) << keyed.h.Received() << keys.Log();
  EXPECT_NE(keys.Log().find("by SSH key"), std::string::npos);
  EXPECT_EQ(EndCall(keyed.h), 0);
}

}  // namespace
}  // namespace kavel::test
