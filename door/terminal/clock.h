// The clock tick (status row, time left, carrier watch), key waits with the
// input time-out and time limit, countdowns and the sysop chat.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

void ClockTick(Context& ctx);
char WaitKey(Context& ctx);
// pressed false when the count ran out; key is the key pressed.
bool Countdown(Context& ctx, std::string_view prompt, std::string_view validKeys, char& key);
void AutoLogoffPrompt(Context& ctx);
void RunChat(Context& ctx);

}  // namespace kavel
