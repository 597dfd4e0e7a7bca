// One record of the host's JOINS\<group>.CTL: a user who joined a
// conference of the group.
#pragma once

#include <cstdint>

namespace kavel {

inline constexpr uint16_t JoinRecordSize = 8;

struct JoinRecord {
  uint32_t JoinStamp = 0;  // the user's UserStamp; 0: a free record
  uint16_t JoinUser = 0;   // the user's UserNumber
};

void DecodeJoinRecord(const uint8_t* record, JoinRecord& join);
// The last word is written 0.
void EncodeJoinRecord(const JoinRecord& join, uint8_t* record);

}  // namespace kavel
