// State of the serial port and of the external-program runner.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

struct ExternalState {
  uint16_t LastExitCode = 0;
  uint32_t LastRunSeconds = 0;
};

}  // namespace kavel
