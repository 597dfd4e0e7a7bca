// A door context as the program entry makes it: the terminal's screen and
// log, the fatal-error handler and log-off installed.
#pragma once

#include "fixtures/context/door_context.h"

namespace kavel::test {

using fixture::DoorContext;
using fixture::NewDoorContext;

}  // namespace kavel::test
