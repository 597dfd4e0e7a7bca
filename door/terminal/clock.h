// The clock tick (status row, time left, carrier watch) and the local time.
// The key waits that watch it are in wait_key.h and countdown.h.
#pragma once

#include <cstdint>
#include <ctime>

#include "door/core/terminal_state.h"  // DateTime

namespace kavel {

struct Context;

void ClockTick(Context& ctx);
// The caller has gone: the carrier watch's end of the call ("No carrier
// present on COM" + port), with nothing more sent to the line.
[[noreturn]] void EndOnLostCarrier(Context& ctx);

// The local time now (TerminalState::ReadClock, else the system clock).
DateTime ClockNow(Context& ctx);
// A system time as the local time the clock shows.
DateTime LocalDateTime(std::time_t t);
// Seconds since midnight of ClockNow.
int32_t ClockSeconds(Context& ctx);
// Reads the clock into the clock record and sets ClockTime, ClockDate and
// DayOfWeek, without touching the status row or the time left.
void SetClockFields(Context& ctx);

}  // namespace kavel
