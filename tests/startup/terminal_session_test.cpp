// A local logon on a real terminal: the built door under tmux at 80 x 25,
// the mirror in rows 1-24 and the status row in row 25.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

#include "platform/cp437.h"
#include "tests/startup/local_logon.h"
#include "tests/support/tmux_session.h"

namespace kavel::test {
namespace {

constexpr int ExitWaitMs = 20000;

std::string SystemPath() {
  char buf[1024];
  size_t n = confstr(_CS_PATH, buf, sizeof buf);
  return n > 0 && n <= sizeof buf ? std::string(buf) : std::string("/usr/bin:/bin");
}

// A screen row as one byte per column: ASCII as it is, the CP437 byte of
// each character above, '?' for one that has none.
std::string Columns(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += utf8[i++];
      continue;
    }
    int len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::string ch = utf8.substr(i, static_cast<size_t>(len));
    i += static_cast<size_t>(len);
    char byte = '?';
    for (int c = 0x80; c < 256; ++c)
      if (Utf8Encode(Cp437ToUnicode(static_cast<uint8_t>(c))) == ch) {
        byte = static_cast<char>(c);
        break;
      }
    out += byte;
  }
  return out;
}

class TerminalLogonTest : public LocalLogonTest {
 public:
  void SetUp() override {
    // The tests' own tools (tmux, env, stty) are found on the system path;
    // the door is given only the stand-ins (StartDoor).
    SetEnv("PATH", bin.path() + ":" + SystemPath());
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  }

  // How the pane is set up: the terminal's type (an env argument), its
  // size, and whether the pane stays after the door to show what is left.
  struct Pane {
    std::string terminal = "TERM=screen";
    std::string locale = "LC_CTYPE=C.UTF-8";
    int width = 80, height = 25;
    bool keep = false;
  };

  // The door in the pane with the board's environment; after it the pane
  // records the terminal's modes, then ends with the door's exit code (or
  // shows "DOOR-ENDED" and stays).
  void StartDoor(const Pane& pane) {
    WriteBoard();
    std::string command = "env " + pane.terminal + " PATH=" + bin.path() + " GTPATH=" + board.HostDir + " " + board.DriveVariable() + "=" +
                          board.NativeRoot + " DOS_DRIVE_D=" + work.path() +
                          " COMSPEC=/bin/sh PS1='SHELL> ' LC_ALL= LANG= " + pane.locale + " " KAVEL_BIN_DIR "/kavel";
    for (const auto& a : Arguments()) command += " '" + a + "'";
    command += "; rc=$?; stty -a > " + state.path() + "/stty; ";
    command += pane.keep ? "echo DOOR-ENDED; sleep 60" : "(exit $rc)";
    tmux = std::make_unique<TmuxSession>(state.path(), root.path(), command, pane.width, pane.height);
    ASSERT_TRUE(tmux->Started());
  }
  void StartDoor() { StartDoor(Pane{}); }

  TempDir state;
  std::unique_ptr<TmuxSession> tmux;
};

TEST_F(TerminalLogonTest, StatusRowAndMirrorThenVersionAndQuit) {
  StartDoor();
  ASSERT_TRUE(tmux->WaitFor("G)oodbye: ", 10000)) << tmux->Screen();

  // The mirror: the banner, the greeting, the time left, the main prompt.
  EXPECT_EQ(Columns(tmux->Row(2)), std::string(16, ' ') + std::string(48, '\xDF')) << tmux->Screen();
  EXPECT_EQ(Columns(tmux->Row(4)), std::string(16, ' ') + "\xDB" + std::string(18, ' ') + "KAVEL 1.9" +
                                       std::string(19, ' ') + "\xDB")
      << tmux->Screen();
  std::string screen = tmux->Screen();
  EXPECT_TRUE(std::regex_search(screen, std::regex("Standby, John Doe\\. Initialising the door\\.\\.\\..* Time left: "
                                                   "(60|59) minutes\n")))
      << screen;
  EXPECT_LT(screen.find("Standby, "), screen.find("C)onfig S)elect")) << screen;

  // Row 25: separators at columns 45, 47, 54, 57 and 72 (from 0), the
  // caller from column 1, the class at 46, time used at 48, LOCAL at 62,
  // the clock at 74.
  std::string status = Columns(tmux->Row(25));
  status.resize(80, ' ');
  EXPECT_EQ(status.substr(0, 48), " John Doe~Springfield" + std::string(24, ' ') + "\xB3" "B" "\xB3") << status;
  EXPECT_TRUE(std::regex_match(status.substr(48, 6), std::regex(" 0:0[01] "))) << status;
  EXPECT_EQ(status.substr(54, 20), "\xB3  \xB3    LOCAL     \xB3 ") << status;
  EXPECT_TRUE(std::regex_match(status.substr(74), std::regex("[ 12][0-9]:[0-5][0-9] "))) << status;
  // With ANSI in a local logon the status row is white on blue.
  std::string styled = tmux->Screen(true);
  const size_t caller = styled.rfind("John Doe~Springfield");
  ASSERT_NE(caller, std::string::npos) << styled;
  const size_t rowStart = styled.rfind('\n', caller);
  std::string lastRow = styled.substr(rowStart == std::string::npos ? 0 : rowStart + 1);
  EXPECT_NE(lastRow.find("44m"), std::string::npos) << lastRow;

  tmux->Type("V");
  tmux->Key("Enter");
  // The version line between the answered prompt and the next one.
  ASSERT_TRUE(tmux->WaitFor("G)oodbye: V\n\nKAVEL 1.9\nC)onfig S)elect")) << tmux->Screen();
  tmux->Type("Q");
  tmux->Key("Enter");
  int code = -1;
  ASSERT_TRUE(tmux->WaitExit(code, ExitWaitMs)) << tmux->Screen();
  EXPECT_EQ(code, 0);

  // The terminal is handed back as it was found: line editing and echo on.
  std::string modes = ReadFile(state / "stty");
  EXPECT_TRUE(std::regex_search(modes, std::regex("(^|[ \n])icanon([ \n]|$)"))) << modes;
  EXPECT_TRUE(std::regex_search(modes, std::regex("(^|[ \n])echo([ \n]|$)"))) << modes;
  EXPECT_TRUE(std::regex_search(modes, std::regex("(^|[ \n])icrnl([ \n]|$)"))) << modes;
  EXPECT_FALSE(Exists(WorkDirNative()));
  std::string log = Log();
  EXPECT_NE(log.find(LogonLine), std::string::npos) << log;
  EXPECT_NE(log.find("V)ersion"), std::string::npos) << log;
  EXPECT_NE(log.find("Q)uit"), std::string::npos) << log;
}

// The sysop's shell key runs a shell on the terminal, with the sysop's
// keys; the door's screen comes back after it. When the door has ended,
// neither the shell's output nor the status row is left on the terminal.
TEST_F(TerminalLogonTest, ShellKeyRunsAShellOnTheTerminalAndLeavesNothingBehind) {
  StartDoor(Pane{.keep = true});
  ASSERT_TRUE(tmux->WaitFor("G)oodbye: ", 10000)) << tmux->Screen();
  tmux->Key("F10");
  ASSERT_TRUE(tmux->WaitFor("SHELL> ")) << tmux->Screen();
  tmux->Type("echo SHELL-$((6*7))");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("SHELL-42")) << tmux->Screen();
  tmux->Type("exit");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("...the Sysop has returned, door online")) << tmux->Screen();
  EXPECT_NE(tmux->Row(25).find("John Doe~Springfield"), std::string::npos) << tmux->Screen();
  EXPECT_EQ(tmux->Screen().find("SHELL-42"), std::string::npos) << tmux->Screen();
  tmux->Type("Q");
  tmux->Key("Enter");
  ASSERT_TRUE(tmux->WaitFor("DOOR-ENDED", ExitWaitMs)) << tmux->Screen();
  const std::string after = tmux->Screen();
  for (const char* stale : {"SHELL-42", "SHELL> ", "Springfield", "LOCAL", "G)oodbye"})
    EXPECT_EQ(after.find(stale), std::string::npos) << stale << "\n" << after;
}

// A terminal that cannot show the screen gets the plain transcript and its
// keys are read; a small one still shows the status row and the cursor's
// row, or says what it needs.
TEST_F(TerminalLogonTest, EveryTerminalShowsThePromptAndTakesKeys) {
  struct Case {
    const char* what;
    Pane pane;
    std::string status;  // expected on the last row ("" for a transcript)
  } cases[] = {
      {"TERM=dumb", {.terminal = "TERM=dumb"}, ""},
      {"TERM unset", {.terminal = "-u TERM"}, ""},
      {"20 rows", {.height = 20}, "John Doe~Springfield"},
      {"60 columns", {.width = 60}, "Local screen needs 80x25, this terminal is 60x25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartDoor(c.pane);
    ASSERT_TRUE(tmux->WaitFor("C)onfig S)elect", 10000)) << tmux->Screen();
    if (!c.status.empty()) { EXPECT_NE(tmux->Row(c.pane.height).find(c.status), std::string::npos) << tmux->Screen(); }
    tmux->Type("V");
    tmux->Key("Enter");
    // The key was taken (too narrow a terminal cuts the prompt's end off).
    if (c.pane.width >= 80) { ASSERT_TRUE(tmux->WaitFor("G)oodbye: V")) << tmux->Screen(); }
    tmux->Type("Q");
    tmux->Key("Enter");
    int code = -1;
    const std::string last = tmux->Screen();
    ASSERT_TRUE(tmux->WaitExit(code, ExitWaitMs)) << tmux->Screen();
    EXPECT_EQ(code, 0) << last << Log();
    std::string modes = ReadFile(state / "stty");
    EXPECT_TRUE(std::regex_search(modes, std::regex("(^|[ \n])icanon([ \n]|$)"))) << modes;
    EXPECT_TRUE(std::regex_search(modes, std::regex("(^|[ \n])echo([ \n]|$)"))) << modes;
    tmux.reset();
  }
}

// Under a locale that is not UTF-8 the banner's blocks and the status
// row's bars are drawn with the terminal's line-drawing set, or as ASCII
// where it has none (xterm-r5).
TEST_F(TerminalLogonTest, LinesAndBlocksWithoutAUtf8Locale) {
  struct Case {
    Pane pane;
    char block, bar;  // as the terminal shows them, in CP437
  } cases[] = {
      {{.locale = "LC_CTYPE=C"}, '\xDB', '\xB3'},
      {{.locale = "LC_CTYPE=POSIX"}, '\xDB', '\xB3'},
      {{.terminal = "TERM=xterm-r5", .locale = "LC_CTYPE=C"}, '#', '|'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pane.terminal + " " + c.pane.locale);
    StartDoor(c.pane);
    ASSERT_TRUE(tmux->WaitFor("G)oodbye: ", 10000)) << tmux->Screen();
    EXPECT_EQ(tmux->DrawnRow(2), std::string(16, ' ') + std::string(48, c.block) + std::string(16, ' '))
        << tmux->Screen(true);
    std::string status = tmux->DrawnRow(25);
    EXPECT_EQ(status.substr(45, 3), std::string(1, c.bar) + "B" + c.bar) << status;
    tmux->Type("Q");
    tmux->Key("Enter");
    int code = -1;
    ASSERT_TRUE(tmux->WaitExit(code, ExitWaitMs)) << tmux->Screen();
    tmux.reset();
  }
}

}  // namespace
}  // namespace kavel::test
