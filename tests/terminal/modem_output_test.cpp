/*
 * Sends text to a socket caller and checks the sending mark on the status row and the exit taken
 * when the line accepts no more. The caller has to be connected before SendText is called.
 */
#include <gtest/gtest.h>

#include "door/core/fatal_error.h"
#include "door/terminal/clock.h"
#include "door/terminal/output.h"
#include "tests/support/terminal_fixture.h"
#include "tests/terminal/socket_caller.h"

namespace kavel::test {
namespace {

using ModemOutputTest = TerminalTest;

TEST_F(ModemOutputTest, SendingMarkStandsUntilTheQueueHasDrained) {
  SocketCaller caller(ctx);
  SendText(ctx, "\x1b[0mHello");
  EXPECT_TRUE(ctx.terminal.SendingShown);
  EXPECT_EQ(StatusRow().substr(55, 2), "SD");
  // Screen is one flat array of 80 cells a row, so the row index is multiplied by 80 before the
  // column is added.
  EXPECT_EQ(ctx.terminal.Screen[StatusRowIndex * 80 + 55].Attr, ctx.session.Colours.StatusAttr);
  EXPECT_EQ(caller.Received(), "\x1b[0mHello");
  // The mark outlasts the caller's read and goes at the next clock tick.
  ClockTick(ctx);
  EXPECT_FALSE(ctx.terminal.SendingShown);
  EXPECT_EQ(StatusRow().substr(55, 2), "  ");
}

TEST_F(ModemOutputTest, LineThatTakesNothingEndsWithComTimeout) {
  SocketCaller caller(ctx);
  ctx.external.WriteTimeoutMs = 1;  // the caller never reads
  std::string lots(20000, 'x');
  EXPECT_THROW(AsDoorCall(ctx, [&] { SendText(ctx, lots); }), DoorExit);
  EXPECT_FALSE(ctx.session.RemoteActive);
  bool shown = false;
  for (int r = 0; r < MirrorRows; ++r) shown |= Row(r).find("  Fatal Error: COM I/O timeout") == 0;
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kavel::test
