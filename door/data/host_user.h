// The host's user record (USER.CTL, 176 bytes) and its name-hash index.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

struct HostUser {
  std::string Name;
  uint32_t UserStamp = 0;
  uint16_t UserNumber = 0;
};

}  // namespace kavel
