// The caller harness itself, with a plain program as the door: what later
// tests rely on (environment, arguments, working directory, the line both
// ways, the local keyboard and transcript, exit codes, hang-up).
#include "tests/support/caller_harness.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace kavel::test {
namespace {

TEST(CallerHarnessTest, ProgramGetsItsEnvironmentArgumentsAndLine) {
  TempDir dir;
  CallerHarness h(CallerHarness::Line::Socket, 2);
  h.SetEnv("KAVEL_GREETING", "hello");
  h.SetWorkDir(dir.path());
  h.StartProgram("/bin/bash",
                 {"-c",
                  "n=${DOS_COM2#fd:}; printf '%s %s in %s\\r\\n' \"$KAVEL_GREETING\" \"$0\" \"$PWD\" >&$n;"
                  "read -r -n 3 -u $n key; read -r local; echo \"key=$key local=$local\"; exit 42",
                  "caller"});
  ASSERT_TRUE(h.WaitFor("hello caller in " + dir.path() + "\r\n")) << h.Received();
  h.Send("abc");
  h.SendLocal("sysop\n");
  ASSERT_TRUE(h.WaitForTranscript("key=abc local=sysop\n")) << h.Transcript();
  int code = -1;
  ASSERT_TRUE(h.WaitExit(5000, code));
  EXPECT_EQ(code, 42);
  EXPECT_TRUE(h.WaitLineClosed(1000));
}

TEST(CallerHarnessTest, ConsumeLimitsWaitForToNewText) {
  CallerHarness h(CallerHarness::Line::Pty);
  h.StartProgram("/bin/bash",
                 {"-c", "exec 3<>\"$DOS_COM1\"; stty raw -echo <&3; printf 'one>' >&3;"
                        "read -r -n 1 k <&3; printf 'two>' >&3; read -r -n 1 k <&3; exit 3"});
  ASSERT_TRUE(h.WaitFor("one>"));
  h.Consume();
  EXPECT_FALSE(h.WaitFor("one>", 200));
  h.Send("x");
  EXPECT_TRUE(h.WaitFor("two>"));
  int code = -1;
  EXPECT_FALSE(h.WaitExit(100, code));  // still waiting for a key
  EXPECT_TRUE(h.Running());
  h.Send("y");
  ASSERT_TRUE(h.WaitExit(5000, code));
  EXPECT_EQ(code, 3);
}

}  // namespace
}  // namespace kavel::test
