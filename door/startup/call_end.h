// The bottom of every call: what the program entry does when a fatal error
// or the end of the call unwinds a job.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kavel {

struct Context;

// Runs `call`; when a fatal error or an end of the call raised inside it
// has unwound the stack to here, the fatal-error handler (for a fatal
// error) and log-off run, once, and the run's exit code comes back; so
// does a usage error's. nullopt: `call` returned.
// `fatalText`, when given, gets "Fatal Error: " + the message of a fatal
// error that ended the call, with its Linux facts.
std::optional<int> RunToCallEnd(Context& ctx, const std::function<void()>& call,
                                std::string* fatalText = nullptr);

// The main menu, then log-off once the menu ends the call; the run's exit
// code (the menu's own for a prepack run whose packet failed).
// `summary`, when given, gets a prepack run's summary.
int RunMainMenu(Context& ctx, std::string* summary = nullptr);

}  // namespace kavel
