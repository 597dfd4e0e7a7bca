// The conferences the caller may enter, in ascending number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavel {

struct Conference {
  uint16_t Number = 0;
  std::string Name;
  std::string Directory;
  uint8_t ScanMode = 0;  // 0 SKP, 1 YOU, 2 Y/A, 3 ALL
  uint32_t LastRead = 0, NewLastRead = 0, SavedLastRead = 0;
};

struct ConferenceTable {
  std::vector<Conference> Entries;
};

}  // namespace kavel
