#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "door/core/fatal_error.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/wait_key.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_fixture.h"
#include "tests/terminal/socket_caller.h"

namespace kavel::test {
namespace {

class WaitKeyTest : public TerminalTest {
 protected:
  std::string FatalOf() {
    try {
      AsDoorCall(ctx, [&] { WaitKey(ctx); });
    } catch (const DoorExit&) {
      for (int r = 0; r < MirrorRows; ++r)
        if (Row(r).find("Fatal Error: ") != std::string::npos) return TrimmedRow(r);
      return "no message";
    }
    return "returned";
  }
  std::string TrimmedRow(int r) {
    std::string s = Row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s.substr(s.find_first_not_of(' '));
  }
};

TEST_F(WaitKeyTest, LocalKeysComeBackAsTheyAre) {
  TypeLocal("a\x10");
  ctx.terminal.LocalKeys.push_back({0x3B, true});  // F1: ignored
  TypeLocal("\r");
  EXPECT_EQ(WaitKey(ctx), 'a');
  EXPECT_EQ(WaitKey(ctx), '\x10');  // Ctrl-P at the local keyboard starts the chat
  EXPECT_EQ(WaitKey(ctx), '\r');
}

TEST_F(WaitKeyTest, CallersCtrlPIsASpace) {
  SocketCaller caller(ctx);
  caller.Send("\x10q");
  EXPECT_EQ(WaitKey(ctx), ' ');
  EXPECT_EQ(WaitKey(ctx), 'q');
}

TEST_F(WaitKeyTest, TwoMinutesWithoutAKeyEndTheCall) {
  clock.stepSeconds = 1;
  EXPECT_EQ(FatalOf(), "Fatal Error: Input timeout");
  int waited = clock.now.Hour * 3600 + clock.now.Minute * 60 + clock.now.Second - (14 * 3600 + 5 * 60);
  EXPECT_GT(waited, 120);
  // The fake clock also moves while the fatal error logs off.
  EXPECT_LT(waited, 150);
}

TEST_F(WaitKeyTest, TimeoutCountsAcrossMidnight) {
  clock.Set(23, 59, 30);
  clock.stepSeconds = 1;
  ctx.session.TimeLimit = 1440;
  ctx.session.LogonMinute = 23 * 60;
  EXPECT_EQ(FatalOf(), "Fatal Error: Input timeout");
  EXPECT_EQ(clock.now.Hour, 0);
  EXPECT_EQ(clock.now.Minute, 1);
}

TEST_F(WaitKeyTest, UsedUpTimeEndsTheCall) {
  ctx.session.LogonMinute = 13 * 60 + 35;
  ctx.session.TimeLimit = 30;  // 14:05 is the last minute
  EXPECT_EQ(FatalOf(), "Fatal Error: Time limit has expired");
}

// Without a terminal the sysop could not use a shell: the key says so,
// runs nothing and asks for the prompt again. (The shell on a terminal is
// tested under tmux.)
TEST_F(WaitKeyTest, ShellKeyWithoutALocalTerminalSaysSoAndRunsNothing) {
  TempDir dir;
  const std::string ran = dir / "ran";
  const std::string shell = dir / "shell.sh";
  WriteFile(shell, "#!/bin/sh\ntouch " + ran + "\n");
  chmod(shell.c_str(), 0755);
  ctx.session.ShellPath = shell;
  ctx.terminal.LocalKeys.push_back({ShellScanCode, true});
  EXPECT_EQ(WaitKey(ctx), '\xff');
  bool said = false, pretended = false;
  for (int r = 0; r < MirrorRows; ++r) {
    said |= Row(r).find("No local terminal: the DOS shell cannot run") == 0;
    pretended |= Row(r).find("the Sysop") != std::string::npos;
  }
  EXPECT_TRUE(said);
  EXPECT_FALSE(pretended);
  EXPECT_FALSE(std::filesystem::exists(ran));
}

}  // namespace
}  // namespace kavel::test
