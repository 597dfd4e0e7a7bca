// The door's output and carrier watch on a real line: the caller is played
// on a pseudo-terminal or a socket pair, the door code runs in a forked copy.
#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/line/serial_port.h"
#include "door/terminal/clock.h"
#include "door/terminal/output.h"
#include "tests/support/caller_harness.h"
#include "tests/support/door_context.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {
namespace {

struct LineCase {
  const char* name;
  CallerHarness::Line line;
  int port;
};

class CallerLineTest : public ::testing::TestWithParam<LineCase> {
 protected:
  // A door on the line with its log in `dir`; the body runs after the
  // port is open and the caller connected.
  void StartDoor(std::function<void(Context&)> body, bool quietFatal = false) {
    int port = GetParam().port;
    std::string logDir = dir.path();
    harness.StartFunction([=] {
      auto owned = kavel::test::NewDoorContext();
      Context& ctx = *owned;
      ctx.session.Host.ComPort = static_cast<uint8_t>(port);
      ctx.session.Host.LogDir = logDir;
      ctx.session.Opt.QuietFatal = quietFatal;
      ctx.terminal.FatalPauseMs = 0;
      ctx.terminal.TimeSliceMs = 2;
      PortInit(ctx);
      if (PortOpen(ctx, port, 0, 0, 1, 'N') != 0) return 99;
      ctx.session.RemoteActive = true;
      // 98: the body should have ended the door
      return RunToCallEnd(ctx, [&] { body(ctx); }).value_or(98);
    });
  }
  std::string Log() { return ReadFile(dir / "KAVEL.LOG"); }

  TempDir dir;
  CallerHarness harness{GetParam().line, GetParam().port};
};

TEST_P(CallerLineTest, TextReachesTheCallerReducedAndHangUpEndsTheDoor) {
  StartDoor([](Context& ctx) {
    SendText(ctx, "\x1b[0;1;33mHello\x1b[1;33m caller\x1b[5;1H\x1b[5;1H\r\n");
    while (true) {
      ClockTick(ctx);
      ReleaseTimeSlice(ctx);
    }
  });
  ASSERT_TRUE(harness.WaitFor("caller\x1b[5;1H\r\n")) << harness.Received();
  EXPECT_EQ(harness.Received(), "\x1b[0;1;33mHello caller\x1b[5;1H\r\n");
  harness.HangUp();
  int code = -1;
  ASSERT_TRUE(harness.WaitExit(10000, code));
  EXPECT_EQ(code, 0);
  std::string expected = "Fatal Error: No carrier present on COM" + std::to_string(GetParam().port);
  EXPECT_NE(Log().find(expected + "\r\n"), std::string::npos) << Log();
  EXPECT_NE(harness.Transcript().find(expected), std::string::npos);
}

TEST_P(CallerLineTest, FatalMessageReachesTheCallerWithBells) {
  StartDoor([](Context& ctx) { FatalError(ctx, "Input timeout"); });
  int code = -1;
  ASSERT_TRUE(harness.WaitExit(10000, code));
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(harness.WaitFor("Fatal Error: Input timeout\r\n", 2000));
  EXPECT_EQ(harness.Received().substr(0, 3), "\a\a\a");
}

TEST_P(CallerLineTest, QuietFatalRingsNoBells) {
  StartDoor([](Context& ctx) { FatalError(ctx, "Input timeout"); }, true);
  int code = -1;
  ASSERT_TRUE(harness.WaitExit(10000, code));
  ASSERT_TRUE(harness.WaitFor("Fatal Error: Input timeout\r\n", 2000));
  EXPECT_EQ(harness.Received().find('\a'), std::string::npos);
}

TEST_P(CallerLineTest, CarrierLostWhileAFatalErrorIsShownIsNotReportedTwice) {
  StartDoor([](Context& ctx) {
    SendText(ctx, "ready\r\n");
    // The line is gone but the door has not noticed yet: the first output
    // of the fatal path finds the carrier lost.
    while (PortCarrier(ctx)) ReleaseTimeSlice(ctx);
    FatalError(ctx, "Time limit has expired");
  });
  ASSERT_TRUE(harness.WaitFor("ready"));
  harness.HangUp();
  int code = -1;
  ASSERT_TRUE(harness.WaitExit(10000, code));
  EXPECT_EQ(code, 0);
  std::string log = Log();
  EXPECT_NE(log.find("Fatal Error: Time limit has expired\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("No carrier"), std::string::npos) << log;
  EXPECT_EQ(log.find("Fatal Error"), log.rfind("Fatal Error"));
  EXPECT_EQ(harness.Transcript().find("No carrier"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lines, CallerLineTest,
                         ::testing::Values(LineCase{"Pty", CallerHarness::Line::Pty, 1},
                                           LineCase{"Socket", CallerHarness::Line::Socket, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavel::test
