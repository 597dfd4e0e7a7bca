/*
 * Checks the conversion of system time to local time and what ClockTick derives from the clock:
 * the clock strings, the minutes left and the status row. The test clock is set by hand between
 * ticks, so minute and midnight changes happen exactly where a test wants them.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "door/terminal/clock.h"
#include "door/terminal/local_screen.h"
#include "tests/support/saved_environment.h"
#include "tests/support/terminal_fixture.h"

namespace kavel::test {
namespace {

using ClockTest = TerminalTest;

TEST(LocalDateTime, IsTheTimeOfTheLocalZone) {
  const std::time_t newYear1996 = 820454400;  // 1996-01-01 00:00:00 UTC
  {
    TimeZoneForTest zone("UTC0");
    DateTime dt = LocalDateTime(newYear1996 + 3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(dt.Year, 1996);
    EXPECT_EQ(dt.Month, 1);
    EXPECT_EQ(dt.Day, 1);
    EXPECT_EQ(dt.Hour, 3);
    EXPECT_EQ(dt.Minute, 4);
    EXPECT_EQ(dt.Second, 5);
  }
  // Five hours west of UTC, midnight on 1 January is still 19:00 on 31 December, so the year,
  // month and day all change.
  TimeZoneForTest zone("EST5");
  DateTime dt = LocalDateTime(newYear1996);
  EXPECT_EQ(dt.Year, 1995);
  EXPECT_EQ(dt.Month, 12);
  EXPECT_EQ(dt.Day, 31);
  EXPECT_EQ(dt.Hour, 19);
  EXPECT_EQ(dt.Minute, 0);
}

TEST_F(ClockTest, CallPastMidnightCountsOnFromTheLogonMinute) {
  // Logon is at 23:50 with 30 minutes allowed. At 23:55 five are used and 25 are left; at 0:10 the
  // count runs on past midnight to 20 used and 10 left.
  ctx.session.LogonMinute = 23 * 60 + 50;
  ctx.session.TimeLimit = 30;
  clock.Set(23, 55);
  ClockTick(ctx);
  EXPECT_EQ(ctx.terminal.TimeLeft, 25);
  clock.now.Day = 22;
  clock.Set(0, 10);
  ClockTick(ctx);
  EXPECT_EQ(ctx.terminal.TimeLeft, 10);
  EXPECT_EQ(StatusRow().substr(48, 5), " 0:20");
  EXPECT_EQ(StatusRow().substr(74, 5), " 0:10");
}

TEST_F(ClockTest, StatusRowAndClockStringsOncePerMinute) {
  // From 12:00 to 14:05 is 125 minutes, shown as 2:05 at column 48, which leaves 175 of the 300.
  ctx.session.LogonMinute = 12 * 60;
  ctx.session.TimeLimit = 300;
  clock.now = DateTime{1996, 1, 5, 14, 5, 10};
  ClockTick(ctx);
  EXPECT_EQ(ctx.terminal.ClockTime, "14:05");
  EXPECT_EQ(ctx.terminal.ClockDate, " 1-05-1996");
  // Days are numbered from Sunday as 1.
  EXPECT_EQ(ctx.terminal.DayOfWeek, 6);  // a Friday
  EXPECT_EQ(ctx.terminal.TimeLeft, 175);
  EXPECT_EQ(StatusRow().substr(48, 5), " 2:05");
  EXPECT_EQ(ctx.terminal.Screen[StatusRowIndex * 80 + 48].Attr, ctx.session.Colours.StatusAttr);

  // Within the same minute the row is left alone, so a field the sysop's
  // screen shows stays as drawn until the minute turns.
  PutScreenText(ctx, 74, StatusRowIndex, 0x70, "xxxxx");
  clock.Set(14, 5, 50);
  ClockTick(ctx);
  EXPECT_EQ(StatusRow().substr(74, 5), "xxxxx");
  clock.Set(14, 6, 0);
  ClockTick(ctx);
  EXPECT_EQ(StatusRow().substr(74, 5), "14:06");
  EXPECT_EQ(ctx.terminal.TimeLeft, 174);
}

TEST_F(ClockTest, MorningTimeIsPaddedWithASpace) {
  clock.now = DateTime{1996, 12, 21, 9, 5, 0};
  ClockTick(ctx);
  EXPECT_EQ(ctx.terminal.ClockTime, " 9:05");
  EXPECT_EQ(ctx.terminal.ClockDate, "12-21-1996");
  EXPECT_EQ(ctx.terminal.DayOfWeek, 7);  // a Saturday
}

}  // namespace
}  // namespace kavel::test
