// State of the terminal session: local screen, modem output, input and
// type-ahead, the clock, and the activity log.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

struct TerminalState {
  bool FatalInProgress = false;
};

}  // namespace kavel
