// One 384-byte record of the host's PID_FILE.BBS: record n describes node
// n for the host's node display.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

inline constexpr uint16_t PidFileRecordSize = 384;
// The status of a node the host marks active.
inline constexpr uint16_t NodeActive = 2;

struct PidFileRecord {
  uint16_t Status = 0;
  std::string Program;   // at most 13 characters
  std::string Activity;  // at most 31 characters
};

void DecodePidFileRecord(const uint8_t* record, PidFileRecord& pid);
// Writes the three fields only; the host's other bytes stay as `record`
// holds them.
void EncodePidFileRecord(const PidFileRecord& pid, uint8_t* record);

}  // namespace kavel
