// The activity log (the door's KAVEL<node>.LOG or the host's GT.LOG) and
// the date and time formats it and the status row use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

struct Context;

struct DateTime {
  uint16_t Year = 1980, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};

void WriteLog(Context& ctx, std::string_view message);
void CloseLog(Context& ctx);
std::string FormatDate(const Context& ctx, uint32_t packed, bool fullYear);
std::string FormatTime(const Context& ctx, uint32_t packed, bool withSeconds);
uint32_t PackDateTime(const DateTime& dt);

}  // namespace kavel
