// KVCONV: converts TELDO.CTL or a release 1.0 KAVEL.CTL ("Revision 6") in
// the current directory to the current KAVEL.CTL ("Revision 7") with the
// users' KAVELUSR files, or TELDO.CTL to release 1.0's layout.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "tools/kvconv/tool_console.h"

namespace kavel {

inline constexpr std::string_view KvConvVersion = "1.3";

// "\n\n*** ERROR: " + number + message.
std::string KvConvErrorText(int number, std::string_view name);

// The whole run; returns the exit code. `now` dates TELDO's last-use texts.
int RunKvConv(ToolConsole& con, time_t now);

}  // namespace kavel
