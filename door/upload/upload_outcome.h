// How an upload ended, as the main menu learns it.
#pragma once

#include <cstdint>

namespace kavel {

// Failed: the packet could not be received, expanded or read (a prepack
// run then ends with its own exit code).
enum class [[nodiscard]] UploadOutcome : uint8_t { Done, Failed };

// What the replies of an upload came to, for a prepack run's summary.
struct UploadTally {
  uint16_t Posted = 0;           // the diverted ones included
  uint16_t Duplicates = 0;       // refused as duplicates
  uint16_t Diverted = 0;         // posted privately to the sysop instead, with the reason
  uint16_t ControlMessages = 0;  // to QMAIL, KAVEL and the like, for a conference that exists
  uint16_t Refused = 0;          // Blue Wave records refused before posting (area, text file)
};

}  // namespace kavel
