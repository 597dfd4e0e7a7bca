// The local screen outside the test process: the plain transcript and a
// script on standard input when nothing is a terminal, and the ncurses
// display on a real terminal under tmux.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "door/core/context.h"
#include "door/terminal/clock.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/output.h"
#include "door/terminal/status_row.h"
#include "door/terminal/wait_key.h"
#include "tests/support/caller_harness.h"
#include "tests/support/door_context.h"
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {
namespace {

// A local logon in miniature: a question, the sysop's answer read key by
// key from the local keyboard, a reply.
int AskNameLocally() {
  auto owned = kavel::test::NewDoorContext();
  Context& ctx = *owned;
  ctx.session.LocalSession = true;
  ctx.session.LogonMinute = static_cast<uint16_t>(ClockSeconds(ctx) / 60);
  ctx.session.TimeLimit = 1440;
  ctx.session.Colours.StatusAttr = 0x70;
  DrawStatusFrame(ctx);
  PutScreenText(ctx, 1, StatusRowIndex, 0x70, "Sysop Smith~Test");
  PutScreenText(ctx, 62, StatusRowIndex, 0x70, "LOCAL");
  SendText(ctx, "\x1b[2J\x1b[1;33mYour name\xAF \x1b[0m");
  std::string name;
  while (true) {
    char k = WaitKey(ctx);
    if (k == '\r') break;
    name += k;
    SendText(ctx, std::string(1, k));
  }
  SendText(ctx, "\r\n\x1b[1;37mHello, " + name + "! \xC4\xC4\r\n");
  // Stands until a last key, so a terminal can be looked at.
  WaitKey(ctx);
  EndLocalScreen(ctx);
  return name == "Bob" ? 0 : 1;
}

TEST(LocalDisplayTest, HeadlessLocalLogonReadsKeysFromStdinAndWritesATranscript) {
  CallerHarness h(CallerHarness::Line::None);
  h.StartFunction(AskNameLocally);
  ASSERT_TRUE(h.WaitForTranscript("Your name\u00bb "));
  h.SendLocal("Bob\n.");
  int code = -1;
  ASSERT_TRUE(h.WaitExit(10000, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.Transcript(), "Your name\u00bb Bob\r\nHello, Bob! \u2500\u2500\r\n");
}

std::string Shell(const std::string& command) { return RunShell(command).out; }

// The program the test below starts under tmux is this one, asked for the
// local logon on a real terminal instead of its tests: a hook on the
// program's start, not a test of its own that every other run would skip.
class CursesChild : public ::testing::EmptyTestEventListener {
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    if (std::getenv("KAVEL_CURSES_CHILD")) std::exit(AskNameLocally());
  }
};
[[maybe_unused]] const bool CursesChildHooked = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CursesChild);
  return true;
}();

TEST(LocalDisplayTest, StatusRowAndMirrorOnARealTerminal) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  char self[4096];
  ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(len, 0);
  self[len] = 0;
  TempDir dir;
  std::string socket = dir / "tmux.sock";
  std::string tmux = "tmux -S " + socket + " ";
  std::string child = std::string("env KAVEL_CURSES_CHILD=1 ASAN_OPTIONS=detect_leaks=0 TERM=xterm ") +
                      self + " --gtest_filter=NoTest 2>/dev/null; echo $? > " + dir.path() + "/child.rc";
  ASSERT_EQ(std::system((tmux + "-f /dev/null new-session -d -x 80 -y 25 '" + child + "'").c_str()), 0);

  auto screenHas = [&](const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      std::string pane = Shell(tmux + "capture-pane -p 2>/dev/null");
      if (pane.find(text) != std::string::npos) return pane;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string();
  };
  std::string pane = screenHas("Your name");
  ASSERT_FALSE(pane.empty()) << Shell(tmux + "capture-pane -p");
  Shell(tmux + "send-keys Bob Enter");
  pane = screenHas("Hello, Bob!");
  ASSERT_FALSE(pane.empty()) << Shell(tmux + "capture-pane -p");

  // Row 1 is the mirror's, row 25 the status row with its separators.
  std::vector<std::string> rows;
  size_t start = 0;
  while (start <= pane.size()) {
    size_t nl = pane.find('\n', start);
    rows.push_back(pane.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Your name\u00bb Bob");
  EXPECT_EQ(rows[1], "Hello, Bob! \u2500\u2500");
  EXPECT_EQ(rows[24].find(" Sysop Smith~Test"), 0u) << rows[24];
  EXPECT_NE(rows[24].find("\u2502    LOCAL     \u2502"), std::string::npos) << rows[24];
  EXPECT_NE(rows[24].find("\u2502 \u2502"), std::string::npos) << rows[24];

  // The colours are drawn: the status row black on white, the prompt yellow.
  std::string styled = Shell(tmux + "capture-pane -p -e");
  auto lineWith = [&](const std::string& text) {
    size_t at = styled.find(text);
    if (at == std::string::npos) return std::string();
    size_t from = styled.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    return styled.substr(from, styled.find('\n', at) - from);
  };
  EXPECT_NE(lineWith("Your name").find("\x1b[33m"), std::string::npos) << styled;
  EXPECT_NE(lineWith("Sysop Smith").find("\x1b[47m"), std::string::npos) << styled;
  EXPECT_NE(lineWith("Sysop Smith").find("\x1b[30m"), std::string::npos) << styled;

  Shell(tmux + "send-keys x");
  for (int i = 0; i < 100 && Shell(tmux + "has-session 2>/dev/null && echo up") == "up\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Shell(tmux + "kill-server 2>/dev/null");
  EXPECT_EQ(ReadFile(dir / "child.rc"), "0\n");
}

}  // namespace
}  // namespace kavel::test
