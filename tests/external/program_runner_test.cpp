#include "door/external/program_runner.h"
#include "tests/support/door_context.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/line/serial_port.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/local_screen.h"
#include "tests/support/caller_harness.h"
#include "tests/support/port_reading.h"
#include "tests/support/temp_dir.h"

namespace kavel {
namespace {

using test::CallerHarness;
using Clock = std::chrono::steady_clock;

std::string Lines(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = kavel::test::NewDoorContext();
    ctx->terminal.Display = LocalDisplay::None;
    ctx->session.Opt.LogEnabled = false;
    ctx->session.StatusName = "Wanda Tester";
    PortInit(*ctx);
    setenv("KAVEL_TEST_OUT", (dir / "out").c_str(), 1);
  }
  void TearDown() override {
    PortClose(*ctx, false);
    unsetenv("KAVEL_TEST_OUT");
    unsetenv("DOS_COM1");
  }

  // An executable shell script in the temporary directory; its native path.
  std::string Script(const std::string& name, const std::string& body) {
    std::string path = dir / name;
    test::WriteFile(path, "#!/bin/bash\n" + body);
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Out() { return test::ReadFile(dir / "out"); }

  void WriteToCaller(std::string_view text) {
    for (char c : text) ASSERT_TRUE(PortWriteByte(*ctx, static_cast<uint8_t>(c)));
  }
  std::string ReadFromCaller(size_t count) { return test::ReadFromPort(*ctx, count); }

  test::TempDir dir;
  std::unique_ptr<Context> ctx;
};

TEST_F(RunnerTest, ExitCodeIsTheProgramsOr65535WhenItDidNotRun) {
  std::string notExecutable = dir / "plain.txt";
  test::WriteFile(notExecutable, "text");
  struct Case {
    std::string program;
    uint16_t code;
  } cases[] = {
      {"/bin/true", 0},
      {"/bin/false", 1},
      {Script("seven.sh", "exit 7\n"), 7},
      {Script("killed.sh", "kill -TERM $$\n"), 128 + 15},
      {dir / "missing", 65535},
      {dir.path(), 65535},
      {notExecutable, 65535},
      {"", 65535},
  };
  for (const auto& c : cases) {
    const ProgramResult run = RunProgram(*ctx, c.program, "");
    EXPECT_EQ(run.ExitCode, c.code) << c.program;
    EXPECT_GE(run.Seconds, 1u) << c.program;
  }
}

// The door's own work while a program runs happens once it has started
// (the program here waits for what that work makes); a fatal error raised
// in it ends the run only after the program ended and the work directory
// came back.
TEST_F(RunnerTest, WorkWhileTheProgramRunsHappensWhileItRuns) {
  const std::string made = dir / "made";
  const std::string prog = Script("waits.sh",
                                  "for i in $(seq 500); do [ -e \"$1\" ] && { echo saw > \"$KAVEL_TEST_OUT\"; exit 0; }; "
                                  "sleep 0.01; done; exit 3\n");
  const ProgramResult run =
      RunProgram(*ctx, prog, made, ProgramInput::Null, [&] { test::WriteFile(made, "x"); });
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Out(), "saw\n");

  ctx->session.WorkDir = dir.path();
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_THROW(RunProgram(*ctx, Script("quick.sh", "echo ended > \"$KAVEL_TEST_OUT\"\n"), "", ProgramInput::Null,
                          [&] { throw FatalErrorRaised{}; }),
               FatalErrorRaised);
  EXPECT_EQ(Out(), "ended\n") << "the program ran to its end";
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
}

TEST(CommandTailTest, SplitAtBlanksAfterCuttingTo126Characters) {
  std::string x120(120, 'x');
  struct Case {
    std::string tail;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a -b  C:\\WORK\\X.QWK", {"a", "-b", "C:\\WORK\\X.QWK"}},
      {"  port 2\tsp 19200 ", {"port", "2", "sp", "19200"}},
      // The cut falls inside the second word.
      {x120 + " yyyyyyyyyy zzz", {x120, "yyyyy"}},
      // Exactly 126 characters keep everything.
      {x120 + " abcde", {x120, "abcde"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandTail(c.tail), c.args) << c.tail;
}

TEST_F(RunnerTest, ProgramGetsTheTailAsItsArguments) {
  std::string prog = Script("args.sh", "printf '[%s]\\n' \"$@\" > \"$KAVEL_TEST_OUT\"\n");
  std::string tail = "  sz -b   C:\\KAVEL1.WRK\\BOARD.QWK " + std::string(150, 'q');
  const ProgramResult run = RunProgram(*ctx, prog, tail);
  ASSERT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Out(), Lines({"[sz]", "[-b]", "[C:\\KAVEL1.WRK\\BOARD.QWK]",
                          "[" + std::string(126 - 34, 'q') + "]"}));
}

TEST_F(RunnerTest, ProgramPathMayBeADosPath) {
  std::filesystem::create_directories(dir / "util");
  Script("util/pkzip.sh", "echo ran > \"$KAVEL_TEST_OUT\"\n");
  setenv("DOS_DRIVE_Q", dir.path().c_str(), 1);
  const ProgramResult run = RunProgram(*ctx, "Q:\\UTIL\\PKZIP.SH", "-a");
  unsetenv("DOS_DRIVE_Q");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Out(), "ran\n");
}

// Nothing of the door but the line reaches the program: standard input is
// /dev/null, output goes to the local terminal or nowhere, and no other
// descriptor of the door (the log, the board's files) is inherited.
TEST_F(RunnerTest, ProgramInheritsNoDescriptorOfTheDoor) {
  // ls lists the descriptors of the shell that runs the script.
  std::string prog = Script("fds.sh", "ls -l /proc/$$/fd > \"$KAVEL_TEST_OUT\"\n");
  ctx->session.Opt.LogEnabled = true;
  ctx->session.Host.LogDir = dir.path();
  WriteLog(*ctx, "before the run");
  ASSERT_TRUE(LogIsOpen(*ctx));
  int held = open((dir / "USER.CTL").c_str(), O_CREAT | O_RDWR, 0644);  // no O_CLOEXEC
  ASSERT_GE(held, 3);
  const ProgramResult run = RunProgram(*ctx, prog, "");
  close(held);
  ASSERT_EQ(run.ExitCode, 0);
  std::string out = Out();
  std::map<int, std::string> fds;
  std::regex entry(" ([0-9]+) -> (.*)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), entry); it != std::sregex_iterator();
       ++it)
    fds[std::stoi((*it)[1])] = (*it)[2];
  EXPECT_EQ(fds[0], "/dev/null");
  if (!isatty(STDOUT_FILENO)) { EXPECT_EQ(fds[1], "/dev/null"); }
  EXPECT_TRUE(fds[2].starts_with("pipe:")) << fds[2];  // the door keeps what it says
  for (const auto& [fd, target] : fds)
    EXPECT_TRUE(fd <= 2 || fd == 255) << fd << " -> " << target;  // bash reads the script on 255

  // The log is usable again after the run.
  WriteLog(*ctx, "after the run");
  CloseLog(*ctx);
  std::string log = test::ReadFile(dir / "KAVEL.LOG");
  EXPECT_NE(log.find("before the run"), std::string::npos);
  EXPECT_NE(log.find("after the run"), std::string::npos);
}

// The door ignores the keyboard's signals while a program runs, and may
// ignore or block others; the program starts with the hang-up, pipe and
// keyboard signals at their defaults and nothing blocked.
TEST_F(RunnerTest, ProgramStartsWithItsSignalsAtTheirDefaults) {
  std::string prog = Script("sig.sh", "exec grep -E '^Sig(Ign|Blk)' /proc/self/status > \"$KAVEL_TEST_OUT\"\n");
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigprocmask(SIG_BLOCK, &blocked, &old);
  const ProgramResult run = RunProgram(*ctx, prog, "");
  sigprocmask(SIG_SETMASK, &old, nullptr);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  ASSERT_EQ(run.ExitCode, 0);
  std::map<std::string, uint64_t> masks;
  std::string out = Out();
  std::regex line("(Sig...):\\s*([0-9a-f]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
    masks[(*it)[1]] = std::stoull((*it)[2], nullptr, 16);
  ASSERT_EQ(masks.size(), 2u) << out;
  EXPECT_EQ(masks["SigBlk"], 0u);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE})
    EXPECT_EQ(masks["SigIgn"] >> (sig - 1) & 1, 0u) << "signal " << sig << " ignored";
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_IGN);  // the door's own again after the run
}

TEST_F(RunnerTest, LocalScreenAndWorkDirectoryComeBack) {
  PutScreenText(*ctx, 0, 2, 0x0E, "Packing mail...");
  PutScreenText(*ctx, 0, 24, 0x70, " Wanda Tester");
  ctx->terminal.CursorCol = 16;
  ctx->terminal.CursorRow = 3;
  ctx->terminal.LastClockMinute = 600;
  std::string rowBefore = ScreenRowText(*ctx, 2), statusBefore = ScreenRowText(*ctx, 24);
  std::filesystem::create_directories(dir / "KAVEL1.WRK");
  ctx->session.WorkDir = dir / "KAVEL1.WRK";
  std::string prog = Script("cd.sh", "cd /\n");
  ASSERT_EQ(chdir("/"), 0);

  const ProgramResult run = RunProgram(*ctx, prog, "");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ScreenRowText(*ctx, 2), rowBefore);
  // The caller's half of the status row is back (the clock half is the
  // clock tick's), and the program's name is gone.
  EXPECT_EQ(ScreenRowText(*ctx, 24).substr(0, 45), statusBefore.substr(0, 45));
  EXPECT_EQ(ScreenRowText(*ctx, 24).find("cd.sh"), std::string::npos);
  EXPECT_EQ(ctx->terminal.Screen[2 * 80].Attr, 0x0E);
  EXPECT_EQ(ctx->terminal.CursorCol, 16);
  EXPECT_EQ(ctx->terminal.CursorRow, 3);
  EXPECT_EQ(ctx->terminal.LastClockMinute, 0xFFFF);  // the clock is drawn again
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir / "KAVEL1.WRK"));
}

// What a program writes to its standard error reaches the local screen
// and the log: at once after a success, after the door's own line after a
// failure. A program that writes a lot is not held up by it.
TEST_F(RunnerTest, StandardErrorGoesToTheLocalScreenAndTheLog) {
  ctx->session.Opt.LogEnabled = true;
  ctx->session.Host.LogDir = dir.path();
  struct Case {
    const char* body;
    uint16_t code;
    const char* shown;  // on the local screen and, one line each, in the log
  } cases[] = {
      {"echo 'pkzip: Info-ZIP zip not found on PATH' >&2; exit 1\n", 1, "pkzip: Info-ZIP zip not found on PATH"},
      {"echo 'warning: one file skipped' >&2; exit 0\n", 0, "warning: one file skipped"},
      {"head -c 200000 /dev/zero | tr '\\0' x >&2; echo; echo 'last words' >&2; exit 3\n", 3, "xxxxxxxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::filesystem::remove(dir / "KAVEL.LOG");
    ctx->terminal.Screen.fill(ScreenCell{});
    ctx->terminal.CursorRow = 1;
    ctx->terminal.CursorCol = 1;
    ProgramResult run = RunProgram(*ctx, Script("talks.sh", c.body), "");
    ASSERT_EQ(run.ExitCode, c.code);
    if (c.code != 0) WriteLog(*ctx, "Error [" + std::to_string(c.code) + "] executing [ZIP]");
    LogProgramErrors(*ctx, run);
    CloseLog(*ctx);
    const std::string log = test::ReadFile(dir / "KAVEL.LOG");
    const size_t said = log.find(c.shown);
    ASSERT_NE(said, std::string::npos) << log;
    if (c.code != 0) { EXPECT_LT(log.find("Error ["), said) << log; }
    bool onScreen = false;
    for (int r = 0; r < 24; ++r) onScreen |= ScreenRowText(*ctx, r).find(c.shown) != std::string::npos;
    EXPECT_TRUE(onScreen);
    EXPECT_LT(log.size(), 8000u);  // a flood is cut, not copied whole
  }
}

TEST_F(RunnerTest, StatusLineNamesTheCallerAndTheProgram) {
  std::string row = ProgramStatusLine(*ctx, "C:\\UTIL\\GSZ.EXE");
  ASSERT_EQ(row.size(), 80u);
  EXPECT_EQ(row.substr(0, 14), " Wanda Tester ");
  EXPECT_EQ(row[45], '\xB3');
  EXPECT_EQ(row.substr(46, 17), " C:\\UTIL\\GSZ.EXE ");
  EXPECT_EQ(row.find_first_not_of(' ', 63), std::string::npos);
  // A long path is cut at the end of the row.
  EXPECT_EQ(ProgramStatusLine(*ctx, std::string(60, 'p')).substr(47), std::string(33, 'p'));
}

// A socket line stays open across the run; the program finds it by the
// descriptor DOS_COM1 names and talks to the caller, and the door has the
// line back afterwards.
TEST_F(RunnerTest, DescriptorLineIsHandedToTheProgram) {
  CallerHarness caller(CallerHarness::Line::Socket);
  setenv("DOS_COM1", caller.DosCom().c_str(), 1);
  ASSERT_EQ(PortOpen(*ctx, 1, 0, 0, 1, 'N'), 0);
  ctx->session.RemoteActive = true;
  ctx->session.Colours.ColourReset = "\x1b[0m";
  std::string prog = Script("xfer.sh",
                            "n=${DOS_COM1#fd:}\n"
                            "echo \"$DOS_COM1\" > \"$KAVEL_TEST_OUT\"\n"
                            "printf 'rz waiting' >&$n\n"
                            "read -r -n 3 -u $n got\n"
                            "printf 'got %s' \"$got\" >&$n\n"
                            "echo stdout-leak\n");
  caller.Send("ack");
  const ProgramResult run = RunProgram(*ctx, prog, "");
  ASSERT_EQ(run.ExitCode, 0);
  std::string com = Out();
  ASSERT_EQ(com.substr(0, 3), "fd:");
  EXPECT_GE(std::stoi(com.substr(3)), 3);
  EXPECT_TRUE(caller.WaitFor("got ack"));
  EXPECT_EQ(caller.Received().substr(0, 4), "\x1b[0m");  // colours reset first
  EXPECT_EQ(caller.Received().find("stdout-leak"), std::string::npos);

  ASSERT_TRUE(ctx->external.PortIsOpen);
  EXPECT_TRUE(PortCarrier(*ctx));
  caller.Consume();
  WriteToCaller("back in the door");
  EXPECT_TRUE(caller.WaitFor("back in the door"));
  caller.Send("k");
  EXPECT_EQ(ReadFromCaller(1), "k");
}

// A tty device is closed by the door and opened again by the program.
TEST_F(RunnerTest, DeviceLineIsReopenedByTheProgram) {
  CallerHarness caller(CallerHarness::Line::Pty);
  setenv("DOS_COM1", caller.DosCom().c_str(), 1);
  ASSERT_EQ(PortOpen(*ctx, 1, 0, 0, 1, 'N'), 0);
  std::string prog = Script("dev.sh",
                            "echo \"$DOS_COM1\" > \"$KAVEL_TEST_OUT\"\n"
                            "stty -a < \"$DOS_COM1\" >> \"$KAVEL_TEST_OUT\"\n"
                            "printf 'from the program' > \"$DOS_COM1\"\n");
  const ProgramResult run = RunProgram(*ctx, prog, "");
  ASSERT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Out().substr(0, caller.DosCom().size() + 1), caller.DosCom() + "\n");
  // The program saw the host's settings, not the door's raw mode.
  EXPECT_NE(Out().find(" icanon"), std::string::npos) << Out();
  EXPECT_TRUE(caller.WaitFor("from the program"));
  ASSERT_TRUE(ctx->external.PortIsOpen);
  caller.Consume();
  WriteToCaller("door\n");
  EXPECT_TRUE(caller.WaitFor("door\n"));
}

// With DOS_COM1=stdio the door's standard output is the caller's line: the
// program's output must not land there.
TEST(RunnerStdioTest, ProgramOutputNeverReachesAStdioLine) {
  test::TempDir dir;
  std::string prog = dir / "talk.sh";
  test::WriteFile(prog,
                  "#!/bin/bash\n"
                  "echo stdout-leak\n"
                  "echo stderr-leak >&2\n"
                  "n=${DOS_COM1#fd:}\n"
                  "printf 'child on %s' \"${n%%,*}\" >&${n##*,}\n");
  chmod(prog.c_str(), 0755);
  CallerHarness caller(CallerHarness::Line::Stdio);
  caller.StartFunction([&prog] {
    kavel::test::DoorContext ctx;
    ctx.terminal.Display = LocalDisplay::None;
    ctx.session.Opt.LogEnabled = false;
    PortInit(ctx);
    if (PortOpen(ctx, 1, 0, 0, 1, 'N') != 0) return 3;
    if (RunProgram(ctx, prog, "").ExitCode != 0) return 4;
    for (char c : std::string("|door again")) PortWriteByte(ctx, static_cast<uint8_t>(c));
    PortClose(ctx, false);
    return 0;
  });
  ASSERT_TRUE(caller.WaitFor("|door again"));
  int code = -1;
  ASSERT_TRUE(caller.WaitExit(5000, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(caller.Received().find("leak"), std::string::npos) << caller.Received();
  EXPECT_NE(caller.Received().find("child on "), std::string::npos) << caller.Received();
}

}  // namespace
}  // namespace kavel
