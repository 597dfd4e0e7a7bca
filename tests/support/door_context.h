// A door context as the program entry makes it: the terminal's screen and
// log, the fatal-error handler and log-off installed.
#pragma once

#include <memory>

#include "door/core/context.h"
#include "door/startup/door_handlers.h"

namespace kavel::test {

struct DoorContext : Context {
  DoorContext() { InstallDoorHandlers(*this); }
};

inline std::unique_ptr<Context> NewDoorContext() {
  auto ctx = std::make_unique<Context>();
  InstallDoorHandlers(*ctx);
  return ctx;
}

}  // namespace kavel::test
