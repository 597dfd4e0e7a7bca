// What the program entry installs in a new context: the terminal's screen,
// log and prompts for the layers below it and the sysop's shell; and the
// fatal-error handler it runs once a fatal error has unwound the call.
#pragma once

namespace kavel {

struct Context;
struct FatalErrorRaised;

void InstallDoorHandlers(Context& ctx);

// Shows "Fatal Error: " + the message on both screens, logs it and logs off
// (the quit form), settling what an upload cut short owes. A fatal error
// raised meanwhile ends only the step that raised it. Returns the run's
// exit code.
int HandleFatalError(Context& ctx, const FatalErrorRaised& error);

}  // namespace kavel
