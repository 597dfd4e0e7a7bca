/*
 * Keeps the clock record, status row and time left in step with the local time, and ends the call
 * when the carrier drops. ClockTick reads the time on each call but rebuilds the texts and the row
 * only when the minute changes; the line checks after that run only while a remote caller is
 * active.
 */
#include "door/terminal/clock.h"

#include <ctime>
#include <string>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/line/serial_port.h"
#include "door/records/text_helpers.h"
#include "door/terminal/status_row.h"

namespace kavel {

namespace {

// 1 = Sunday.
int WeekDay(int y, int m, int d) {
  static constexpr int Offset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  // January and February count with the year before, which puts the leap day at the end of the
  // counted year. For 5 January 2024, y is 2023: 2023 + 505 - 20 + 5 + 0 + 5 = 2518, the remainder
  // by 7 is 5, and the result 6 is Friday.
  return (y + y / 4 - y / 100 + y / 400 + Offset[(m - 1) % 12] + d) % 7 + 1;
}

void SetClockFieldsFrom(Context& ctx, const DateTime& dt) {
  auto& t = ctx.terminal;
  t.Clock = dt;
  t.ClockTime = PadLeft(NumberText(dt.Hour), 2) + ":" + ZeroPad(NumberText(dt.Minute), 2);
  t.ClockDate = PadLeft(NumberText(dt.Month), 2) + "-" + ZeroPad(NumberText(dt.Day), 2) + "-" + NumberText(dt.Year);
  t.DayOfWeek = WeekDay(dt.Year, dt.Month, dt.Day);
}

}  // namespace

DateTime ClockNow(Context& ctx) {
  if (ctx.terminal.ReadClock) return ctx.terminal.ReadClock();
  return LocalDateTime(std::time(nullptr));
}

DateTime LocalDateTime(std::time_t t) {
  tm lt{};
  localtime_r(&t, &lt);
  DateTime dt;
  dt.Year = static_cast<uint16_t>(lt.tm_year + 1900);
  dt.Month = static_cast<uint16_t>(lt.tm_mon + 1);
  dt.Day = static_cast<uint16_t>(lt.tm_mday);
  dt.Hour = static_cast<uint16_t>(lt.tm_hour);
  dt.Minute = static_cast<uint16_t>(lt.tm_min);
  dt.Second = static_cast<uint16_t>(lt.tm_sec);
  return dt;
}

int32_t ClockSeconds(Context& ctx) {
  DateTime dt = ClockNow(ctx);
  return dt.Hour * 3600 + dt.Minute * 60 + dt.Second;
}

void SetClockFields(Context& ctx) { SetClockFieldsFrom(ctx, ClockNow(ctx)); }

void ClockTick(Context& ctx) {
  auto& t = ctx.terminal;
  DateTime dt = ClockNow(ctx);
  t.Clock.Hour = dt.Hour;
  t.Clock.Minute = dt.Minute;
  t.Clock.Second = dt.Second;
  int now = dt.Hour * 60 + dt.Minute;
  if (now != t.LastClockMinute) {
    SetClockFieldsFrom(ctx, dt);
    int minute = now;
    // Logon at 23:50 is minute 1430; at 00:10 the minute 10 becomes 1450, so 20 minutes are used.
    // This covers one midnight per call.
    if (minute < ctx.session.LogonMinute) minute += 1440;  // past midnight
    int used = minute - ctx.session.LogonMinute;
    t.TimeLeft = ctx.session.TimeLimit - used;
    PutStatusText(ctx, StatusUsedHoursCol, PadLeft(NumberText(used / 60), 2));
    PutStatusText(ctx, StatusUsedMinutesCol, ":" + ZeroPad(NumberText(used % 60), 2));
    PutStatusText(ctx, StatusClockCol, t.ClockTime);
    t.LastClockMinute = static_cast<uint16_t>(now);
  }
  if (!ctx.session.RemoteActive) return;
  if (t.SendingShown && PortTransmitCount(ctx) == 0) {
    PutStatusText(ctx, StatusSendingCol, "  ");
    t.SendingShown = false;
  }
  if (PortCarrier(ctx)) return;
  EndOnLostCarrier(ctx);
}

void EndOnLostCarrier(Context& ctx) {
  // Cleared before the error is shown, so that the message is not sent to a dead line and a later
  // ClockTick returns before its carrier test.
  ctx.session.RemoteActive = false;
  FatalError(ctx, "No carrier present on COM" + NumberText(ctx.session.Host.ComPort));
}

}  // namespace kavel
