// GTUSER1: finds a user by name in the host's USER.IDX and USER.CTL of the
// current directory, for the sysop tools, and reports the tools' fatal
// file errors under the module's name.
#pragma once

#include <string>
#include <string_view>

#include "door/records/host_user_record.h"

namespace kavel {

struct GtUser1 {
  // Where USER.IDX and USER.CTL are; empty is the current directory.
  std::string Directory;
  // The record of the user the last successful FindHostUser found.
  HostUser FoundUser;
};

// True when the host has the user and its index slot is not removed. The
// name is used as given (the tools pass KAVEL.CTL's upper-case names), cut
// to 30 characters. A file that cannot be opened ends the tool with error 1.
bool FindHostUser(GtUser1& unit, std::string_view name);

// "[GTUSER1]: " + number + message + text; ends the tool with the number.
[[noreturn]] void ReportUnitError(std::string_view text, int number);
std::string UnitErrorText(std::string_view text, int number);

}  // namespace kavel
