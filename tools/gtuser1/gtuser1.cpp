/*
 * Looks up a host user by name, keeps the record found in the caller's unit, and turns a file that
 * fails to open into a ToolExit exception carrying the exit code and the finished message.
 */
#include "tools/gtuser1/gtuser1.h"

#include "tools/gtuser1/tool_exit.h"

namespace kavel {

bool FindHostUser(GtUser1& unit, std::string_view name) {
  HostUser user;
  HostUserLookup result = FindHostUserIn(unit.Directory, name, user);
  if (result.Error.Failed()) ReportUnitError(result.FailedFile, 1);
  // Assigned only on success: after a failed lookup FoundUser still holds the user found before,
  // so read it only after a true result.
  if (result.Found) unit.FoundUser = user;
  return result.Found;
}

std::string UnitErrorText(std::string_view text, int number) {
  const char* message;
  switch (number) {
    case 1: message = " - Cannot open file: "; break;
    case 2: message = " - Cannot create file: "; break;
    case 3: message = " - Unable to rename: "; break;
    case 4: message = " - Unimplemented: "; break;
    default: message = " - Unspecified [GTUSER1] error! "; break;
  }
  return "\n\n[GTUSER1]: " + std::to_string(number) + message + std::string(text) + "\n";
}

void ReportUnitError(std::string_view text, int number) {
  throw ToolExit{number, UnitErrorText(text, number)};
}

}  // namespace kavel
