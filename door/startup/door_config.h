// Board settings read from KAVEL.CNF.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

struct DoorConfig {
  std::string BoardId;     // up to 8 characters
  std::string PacketName;
};

}  // namespace kavel
