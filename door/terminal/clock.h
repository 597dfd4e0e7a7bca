// The clock tick (status row, time left, carrier watch), key waits with the
// input time-out and time limit, countdowns and the sysop chat.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "door/core/terminal_state.h"  // DateTime

namespace kavel {

struct Context;

void ClockTick(Context& ctx);
// The caller has gone: the carrier watch's end of the call ("No carrier
// present on COM" + port), with nothing more sent to the line.
[[noreturn]] void EndOnLostCarrier(Context& ctx);
char WaitKey(Context& ctx);
// pressed false when the count ran out; key is the key pressed.
bool Countdown(Context& ctx, std::string_view prompt, std::string_view validKeys, char& key);
// hangUpAfter: the download's own flag (H at the transfer prompt, or the
// caller's AutoLogoff setting).
void AutoLogoffPrompt(Context& ctx, bool hangUpAfter);
void RunChat(Context& ctx);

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
