// The built door on a `telnet:` line: under the Debian telnet client in a
// terminal, and against a client that misbehaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/caller_harness.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/sending_board.h"
#include "tests/support/telnet_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace kavel::test {
namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::string Cmd(uint8_t verb, uint8_t option) {
  return std::string{'\xff', static_cast<char>(verb), static_cast<char>(option)};
}

struct TelnetCall : SendingTest {
  TelnetCall() { board.Drop->Connection = "38400"; }
  void StartKavel(CallerHarness& h) {
    WriteBoard();
    PassEnv(h);
    h.StartProgram(KAVEL_BIN_DIR "/kavel", {".", "D:"});
  }
  std::string DoorLog() const {
    const std::string path = HostFile("KAVEL2.LOG");
    return Exists(path) ? ReadFile(path) : std::string();
  }
};

TEST_F(TelnetCall, TheDebianTelnetClientShowsACleanScreenAndKeysOnce) {
  LoopbackListener listener;
  ASSERT_GT(listener.Port(), 0);
  TempDir state;
  // The pane stays after the client has ended, to be read.
  TmuxSession tmux(state.path(), root.path(),
                   "telnet 127.0.0.1 " + std::to_string(listener.Port()) + "; echo TELNET-ENDED; sleep 60");
  ASSERT_TRUE(tmux.Started());
  const int connection = listener.Accept(10000);
  ASSERT_GE(connection, 0) << tmux.Screen();
  CallerHarness h(CallerHarness::Line::None);
  h.SetEnv("DOS_COM1", "telnet:fd:" + std::to_string(connection));
  StartKavel(h);
  close(connection);

  ASSERT_TRUE(tmux.WaitFor("G)oodbye: ", 30000)) << tmux.Screen() << h.Errors();
  tmux.Type("xyz");
  ASSERT_TRUE(tmux.WaitFor("G)oodbye: xyz", 5000)) << tmux.Screen();
  const std::string screen = tmux.Screen();
  // Once: not "xxyyzz" in character mode, nor "xyzxyz" from a line-mode
  // client that echoed locally; and none of the negotiation on the screen.
  EXPECT_EQ(Occurrences(screen, "xyz"), 1u) << screen;
  EXPECT_TRUE(Has(screen, "Standby, John Doe")) << screen;
  for (const char* stray : {"^@", "\xc3\xbf", "\xc3\xbb", "\xc3\xbd", "\xc3\xba"}) EXPECT_FALSE(Has(screen, stray)) << screen;

  for (int i = 0; i < 3; ++i) tmux.Key("C-h");  // the door's rub-out is Ctrl-H
  tmux.Type("Q");
  tmux.Key("Enter");
  EXPECT_TRUE(tmux.WaitFor("TELNET-ENDED", 10000)) << tmux.Screen();
  EXPECT_TRUE(Has(tmux.Screen(), "Returning to board")) << tmux.Screen();
  int code = -1;
  ASSERT_TRUE(h.WaitExit(20000, code)) << h.Errors();
  EXPECT_EQ(code, 0) << h.Errors();
  EXPECT_TRUE(Has(DoorLog(), "Q)uit")) << DoorLog();
}

// Unknown options asked again and again (71 is "G", the Goodbye key),
// endless switching, a flood of commands, a megabyte of subnegotiation;
// then a command key, and a close in the middle of a subnegotiation.
TEST_F(TelnetCall, AHostileClientNeitherHangsTheDoorNorTypesForTheCaller) {
  CallerHarness h(CallerHarness::Line::Socket);
  h.SetEnv("DOS_COM1", "telnet:" + h.DosCom());
  TelnetClient client(TelnetClient::Mode::Binary);
  h.SetFilter(&client);
  StartKavel(h);
  ASSERT_TRUE(h.WaitFor("G)oodbye: ", 30000)) << h.Received() << h.Errors();
  h.Consume();
  const size_t from = h.Received().size();

  std::string junk;
  for (int round = 0; round < 50; ++round)
    for (int option = 40; option < 120; ++option) junk += Cmd(253, static_cast<uint8_t>(option)) + Cmd(251, static_cast<uint8_t>(option));
  for (int i = 0; i < 5000; ++i) junk += Cmd(254, 1) + Cmd(253, 1);
  for (int i = 0; i < 100000; ++i) junk += "\xff\xf1";
  junk += "\xff\xfa\x18" + std::string(1 << 20, 'G') + "\xff\xf0";
  h.SendRaw(junk);
  h.Send("V\r");
  ASSERT_TRUE(h.WaitFor("KAVEL 1.9", 60000)) << h.Received().substr(from);
  ASSERT_TRUE(h.WaitFor("G)oodbye: ", 10000)) << h.Received().substr(from);

  const std::string after = h.Received().substr(from);
  EXPECT_EQ(Occurrences(after, "G)oodbye: "), 1u) << after;
  EXPECT_FALSE(Has(after, "SORRY")) << after;
  EXPECT_EQ(client.Count("WONT 71"), 1);
  EXPECT_EQ(client.Count("DONT 71"), 1);
  EXPECT_EQ(client.Count("WONT 119"), 1);
  EXPECT_LE(client.Count("WILL 1") + client.Count("WONT 1"), 1 + 8);
  // The sysop's screen (its transcript, CP437 as UTF-8) shows the version,
  // and nothing of the commands: FFh would be a no-break space, FBh a root.
  EXPECT_TRUE(Has(h.Transcript(), "KAVEL 1.9")) << h.Transcript();
  for (const char* stray : {"\xc2\xa0", "\xe2\x88\x9a", "\xc2\xb2"}) EXPECT_FALSE(Has(h.Transcript(), stray));

  h.SendRaw("\xff\xfa\x18G\xff");
  h.HangUp();
  int code = -1;
  ASSERT_TRUE(h.WaitExit(30000, code));
  const std::string log = DoorLog();
  EXPECT_TRUE(Has(log, "V)ersion")) << log;
  EXPECT_TRUE(Has(log, "No carrier present on COM1")) << log;
  EXPECT_FALSE(Has(log, "G)oodbye")) << log;
}

}  // namespace
}  // namespace kavel::test
