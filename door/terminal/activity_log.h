// The activity log (the door's KAVEL<node>.LOG or the host's GT.LOG) and
// the date and time formats it and the status row use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/core/terminal_state.h"  // DateTime

namespace kavel {

struct Context;

// Appends one line; the file is opened on the first line and stays open
// until CloseLog. Nothing happens when logging is off.
void WriteLog(Context& ctx, std::string_view message);
// Closes the log; the next WriteLog opens it again (without a new
// "LOG STARTED" header unless the file has to be created).
void CloseLog(Context& ctx);
bool LogIsOpen(const Context& ctx);
// The DOS name of the log: LogDir + "\KAVEL<node>.LOG" or "\GT.LOG". A
// name longer than 79 characters is not opened.
std::string LogFileName(const Context& ctx);

std::string FormatDate(const Context& ctx, uint32_t packed, bool fullYear);
std::string FormatTime(const Context& ctx, uint32_t packed, bool withSeconds);
uint32_t PackDateTime(const DateTime& dt);
// The date and time that begin the host's own log lines, whatever the
// country settings: month (space-padded) "-" day, " ", hour (space-padded)
// ":" minute, with hour 0 written as 24 (" 1-05 24:15").
std::string HostLogStamp(const DateTime& dt);

}  // namespace kavel
