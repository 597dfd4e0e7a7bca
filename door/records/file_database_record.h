// One 112-byte record of the host's files database (FILES.CTL, or
// FILES_0.CTL .. FILES_4.CTL): a file the caller may request. The door
// only reads it.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

inline constexpr uint16_t FileRecordSize = 112;

struct DatabaseRecord {
  std::string Name;       // at most 30 characters
  std::string Directory;  // at most 60 characters; the path is Directory + Name
  uint32_t Size = 0;      // bytes
  uint8_t Byte110 = 0, Byte111 = 0;  // copied into the tag list as they are
};

void DecodeDatabaseRecord(const uint8_t* record, DatabaseRecord& file);
// Writes the fields only; the host's other bytes stay as `record` holds
// them.
void EncodeDatabaseRecord(const DatabaseRecord& file, uint8_t* record);

}  // namespace kavel
