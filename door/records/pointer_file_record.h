// One 4-byte record of the packet's pointer file (<BoardId>.PTR): a
// conference and its last-read pointer. The first record holds the mark
// 8192, 8192 in both words.
#pragma once

#include <cstdint>

namespace kavel {

inline constexpr uint16_t PointerRecordSize = 4;

struct PointerRecord {
  uint16_t Conference = 0;
  uint16_t LastRead = 0;
};

void DecodePointerRecord(const uint8_t* record, PointerRecord& pointer);
void EncodePointerRecord(const PointerRecord& pointer, uint8_t* record);

}  // namespace kavel
