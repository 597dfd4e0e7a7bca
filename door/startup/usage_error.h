// Errors of the early start-up phase, before the screens exist: plain text
// on standard output and an exit code of 1 to 3.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

enum UsageKind : int {
  UsageMissingVariable = 1,  // text is the variable's name
  UsageCommandLine = 2,      // the usage screen; text, when given, says what was wrong
  UsageUnreadableFile = 3,   // text is the file's path
};

// Writes the error, waits UsageWaitSeconds when the host started the door
// (so the host's screen keeps it readable) and ends the run with the kind
// as exit code.
// `facts` (the Linux path and the system's reason) follow on a line of
// their own: on standard output in the sysop's own runs, on standard error
// when the host started the door (its standard output may be the line).
// `detail` (what is wrong, without Linux paths) takes the facts' place on
// standard output when they go to standard error.
[[noreturn]] void UsageError(Context& ctx, UsageKind kind, std::string_view text = {},
                             std::string_view facts = {}, std::string_view detail = {});

}  // namespace kavel
