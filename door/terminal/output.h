// Output to the caller's modem and the local screen. Every text the caller
// sees goes through SendText: the local screen interprets it and the modem
// gets a reduced copy (colour changes only when they change something).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

struct Context;

void SendText(Context& ctx, std::string_view text);
std::string ScreenFilter(Context& ctx, std::string_view text);
void PutScreenText(Context& ctx, int col, int row, uint8_t attr, std::string_view text);
void SendAt(Context& ctx, int row, int col, std::string_view text);
std::string RepeatChar(int count, char ch);
void SpinProgress(Context& ctx);
void ReleaseTimeSlice(Context& ctx);

}  // namespace kavel
