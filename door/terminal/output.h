// Output to the caller's modem and the local screen. Every text the caller
// sees goes through SendText: the local screen interprets it and the modem
// gets a reduced copy (colour changes only when they change something).
// The local screen's own cells, its display and keyboard are in
// local_screen.h.
#pragma once

#include <string>
#include <string_view>

namespace kavel {

struct Context;

void SendText(Context& ctx, std::string_view text);
void SendAt(Context& ctx, int row, int col, std::string_view text);
std::string RepeatChar(int count, char ch);
void SpinProgress(Context& ctx);
// SpinProgress for a long loop: turns only when the last turn is a fifth
// of a second ago, however often it is called.
void SpinProgressByTime(Context& ctx);
void ReleaseTimeSlice(Context& ctx);

}  // namespace kavel
