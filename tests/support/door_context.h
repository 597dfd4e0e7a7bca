// A door context as the program entry makes it: the terminal's screen and
// log and the sysop's shell installed; and the program entry's handling of
// a call that ends, for tests that run a piece of one.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/startup/call_end.h"
#include "fixtures/context/door_context.h"

namespace kavel::test {

using fixture::DoorContext;
using fixture::NewDoorContext;

// Runs `body` as the program entry runs a call: when a fatal error or the
// end of the call unwinds out of it, the fatal-error handler and log-off
// run and the run ends in DoorExit with its exit code. The log is closed
// at the end either way.
inline void AsDoorCall(Context& ctx, const std::function<void()>& body) {
  if (const std::optional<int> code = fixture::RunJob(ctx, body)) throw DoorExit{*code};
}

// The main menu and log-off as the program entry runs them: ends in
// DoorExit with the run's exit code.
[[noreturn]] inline void MenuAndLogOff(Context& ctx) { throw DoorExit{RunMainMenu(ctx)}; }

}  // namespace kavel::test
