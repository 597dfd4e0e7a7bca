// A program run on a telnet line gets plain bytes through the door's
// relay; the caller gets telnet. The same on each form of the line: a
// socket, two pipes (fd:R,W), a terminal handed down raw.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <memory>
#include <string>

#include "door/core/context.h"
#include "door/external/program_runner.h"
#include "door/line/serial_port.h"
#include "door/terminal/local_screen.h"
#include "tests/support/caller_harness.h"
#include "tests/support/door_context.h"
#include "tests/support/port_reading.h"
#include "tests/support/saved_environment.h"
#include "tests/support/temp_dir.h"

namespace kavel {
namespace {

using namespace std::string_literals;
using test::CallerHarness;

const std::string Offers = "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00"s;

// A script in `dir` whose standard input and output are the line it was given.
std::string LineScript(const test::TempDir& dir, const std::string& body) {
  const std::string path = dir / "on_line.sh";
  test::WriteFile(path, "#!/bin/bash\nfd=${DOS_COM1#fd:}\nexec <&$fd >&$fd\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

class RelayTest : public ::testing::TestWithParam<CallerHarness::Line> {
 protected:
  void SetUp() override {
    env.Set("DOS_COM1", "telnet:" + caller.DosCom());
    env.Set("KAVEL_TEST_OUT", dir / "out");
    ctx = test::NewDoorContext();
    ctx->terminal.Display = LocalDisplay::None;
    ctx->session.Opt.LogEnabled = false;
    PortInit(*ctx);
    ASSERT_EQ(PortOpen(*ctx, 1, 0, 0, 1, 'N'), 0);
    ASSERT_TRUE(caller.WaitFor(Offers));
    caller.Consume();
  }
  void TearDown() override { PortClose(*ctx, false); }

  std::string LineScript(const std::string& body) { return kavel::LineScript(dir, body); }

  CallerHarness caller{GetParam()};
  test::SavedEnvironment env;
  test::TempDir dir;
  std::unique_ptr<Context> ctx;
};

TEST_P(RelayTest, TheProgramGetsPlainBytesAndTheCallerTelnet) {
  // The caller's side in NVT: FFh doubled, CR as CR NUL; what the program
  // does not read stays the door's.
  caller.Send("a\xff\xff" "b\r\0" "zz"s);
  const ProgramResult run = RunProgram(*ctx, LineScript("dd bs=1 count=4 2>/dev/null > \"$KAVEL_TEST_OUT\"\n"
                              "printf '\\377\\r\\r\\n'\necho \"$DOS_COM1\" >> \"$KAVEL_TEST_OUT\"\n"),
             "");
  EXPECT_EQ(run.ExitCode, 0);
  const std::string out = test::ReadFile(dir / "out");
  EXPECT_EQ(out.substr(0, 4), "a\xff" "b\r");
  // A line of the door's own, not the caller's descriptor.
  EXPECT_NE(out.substr(4), caller.DosCom() + "\n");
  EXPECT_EQ(out.substr(4, 3), "fd:");
  EXPECT_TRUE(caller.WaitFor("\xff\xff\r\0\r\n"s)) << caller.Received();
  EXPECT_EQ(caller.Received().substr(Offers.size()), "\xff\xff\r\0\r\n"s);
  EXPECT_EQ(test::ReadFromPort(*ctx, 2), "zz");
  EXPECT_TRUE(PortCarrier(*ctx));
}

// The caller gone: the program's line ends too, and the door notices the
// lost carrier once it has the line back.
TEST_P(RelayTest, AHangUpEndsTheProgramsLine) {
  caller.HangUp();
  (void)RunProgram(*ctx, LineScript("cat > \"$KAVEL_TEST_OUT\"\n"), "");  // its end is the line's
  EXPECT_EQ(test::ReadFile(dir / "out"), "");
  EXPECT_FALSE(PortCarrier(*ctx));
}

INSTANTIATE_TEST_SUITE_P(Lines, RelayTest,
                         ::testing::Values(CallerHarness::Line::Socket, CallerHarness::Line::Pipes,
                                           CallerHarness::Line::PtyFd),
                         [](const auto& info) {
                           switch (info.param) {
                             case CallerHarness::Line::Pipes: return "Pipes";
                             case CallerHarness::Line::PtyFd: return "PtyFd";
                             default: return "Socket";
                           }
                         });

// A host that hands its terminal over cooked (echo, CR/NL translation, as
// a new pseudo-terminal is): the open port holds it raw, and so does the
// relay while a program runs, both ways; the host gets its settings back.
TEST(CookedTerminalRelayTest, TheRelayHoldsTheTerminalRaw) {
  test::TempDir dir;
  CallerHarness caller(CallerHarness::Line::PtyFd);
  const int slave = std::stoi(caller.DosCom().substr(3));
  termios host{};
  ASSERT_EQ(tcgetattr(slave, &host), 0);
  host.c_iflag |= ICRNL;
  host.c_oflag |= OPOST | ONLCR;
  host.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &host), 0);
  caller.SetEnv("DOS_COM1", "telnet:" + caller.DosCom());
  caller.SetEnv("KAVEL_TEST_OUT", dir / "out");
  const std::string script = LineScript(dir, "printf 'go\\n'\ndd bs=1 count=4 2>/dev/null > \"$KAVEL_TEST_OUT\"\nprintf 'end\\n'\n");
  caller.StartFunction([&script] {
    test::DoorContext ctx;
    ctx.terminal.Display = LocalDisplay::None;
    ctx.session.Opt.LogEnabled = false;
    PortInit(ctx);
    if (PortOpen(ctx, 1, 0, 0, 1, 'N') != 0) return 3;
    if (RunProgram(ctx, script, "").ExitCode != 0) return 4;
    for (char c : "|back"s) PortWriteByte(ctx, static_cast<uint8_t>(c));
    PortClose(ctx, false);
    return 0;
  });
  // The program's first line comes through the relay, which is running.
  ASSERT_TRUE(caller.WaitFor("go")) << caller.Received() << caller.Errors();
  caller.Send("x\r\0y\n"s);
  ASSERT_TRUE(caller.WaitFor("|back")) << caller.Received() << caller.Errors();
  int code = -1;
  ASSERT_TRUE(caller.WaitExit(10000, code));
  EXPECT_EQ(code, 0) << caller.Errors();
  EXPECT_EQ(test::ReadFile(dir / "out"), "x\ry\n");
  EXPECT_EQ(caller.Received(), Offers + "go\nend\n|back") << caller.Received();  // nothing echoed, no CR added
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_NE(after.c_oflag & ONLCR, 0u);
}

}  // namespace
}  // namespace kavel
