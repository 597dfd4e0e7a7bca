// The MS-DOS packed date and time: date in the high word (year - 1980,
// month, day), time in the low word (hour, minute, seconds / 2).
#include <ctime>

#include "platform/dos.h"

namespace kavel::dos {

uint32_t PackStamp(time_t t) {
  tm local{};
  if (!localtime_r(&t, &local)) return 0;
  int year = local.tm_year + 1900;
  // DOS cannot hold dates outside 1980..2107: keep the nearest one.
  if (year < 1980) return (1u << 5 | 1u) << 16;
  if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

time_t UnpackStamp(uint32_t stamp) {
  uint16_t date = static_cast<uint16_t>(stamp >> 16);
  uint16_t time = static_cast<uint16_t>(stamp);
  tm local{};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = ((date >> 5) & 15) - 1;
  local.tm_mday = date & 31;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 63;
  local.tm_sec = (time & 31) * 2;
  local.tm_isdst = -1;
  return mktime(&local);
}

}  // namespace kavel::dos
