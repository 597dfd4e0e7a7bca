// What the program entry installs in a new context: the terminal's screen,
// log and prompts for the layers below it, the fatal-error handler, log-off
// and the sysop's shell.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

void InstallDoorHandlers(Context& ctx);

// Shows "Fatal Error: " + message on both screens, logs it and logs off
// (the quit form). A fatal error raised meanwhile ends only the step that
// raised it.
[[noreturn]] void HandleFatalError(Context& ctx, std::string_view message);

}  // namespace kavel
