// The sysop's status row (screen row 25): its frame and its fields.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

// 0-based columns of the fields the terminal keeps up to date.
constexpr int StatusUsedHoursCol = 48;   // hours of the call, 2 wide
constexpr int StatusUsedMinutesCol = 50; // ":" and the minutes
constexpr int StatusSendingCol = 55;     // "SD" while output drains
constexpr int StatusClockCol = 74;       // time of day

// Text on the status row at a 0-based column, in StatusAttr.
void PutStatusText(Context& ctx, int col, std::string_view text);

// The status row's frame as start-up draws it: blanks and the separators
// in columns 45, 47, 54, 57 and 72, in StatusAttr.
void DrawStatusFrame(Context& ctx);

}  // namespace kavel
