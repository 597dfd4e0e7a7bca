// Reading what the door's port received, for the port and runner tests.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "door/core/context.h"
#include "door/line/serial_port.h"

namespace kavel::test {

// What the port received until `count` bytes came or 5 s passed.
inline std::string ReadFromPort(Context& ctx, size_t count) {
  using Clock = std::chrono::steady_clock;
  std::string got;
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (got.size() < count && Clock::now() < deadline) {
    uint8_t b;
    if (PortReadByte(ctx, b))
      got += static_cast<char>(b);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

}  // namespace kavel::test
