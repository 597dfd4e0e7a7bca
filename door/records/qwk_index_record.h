// One 5-byte record of the QWK index files (nnn.NDX, PERSONAL.NDX): the
// header block number of a message and its conference.
#pragma once

#include <cstdint>

namespace kavel {

inline constexpr uint16_t QwkIndexRecordSize = 5;

struct QwkIndexRecord {
  uint32_t Block = 0;  // block 1 is the leading block of MESSAGES.DAT
  uint8_t Conference = 0;
};
void EncodeQwkIndexRecord(const QwkIndexRecord& record, uint8_t* out);
void DecodeQwkIndexRecord(const uint8_t* in, QwkIndexRecord& record);

// The record for the header block `block`; conference numbers of 256 and
// above are stored as 0.
void EncodeIndexRecord(uint32_t block, uint16_t conference, uint8_t* out);

}  // namespace kavel
