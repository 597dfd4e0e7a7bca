// One record of a conference's USER_MSG.CTL: a caller who joined it.
#pragma once

#include <cstdint>

namespace kavel {

inline constexpr uint16_t UserMsgRecordSize = 16;

struct UserMsgEntry {
  uint8_t Free = 0;         // non-zero: may be reused by the next join
  uint16_t LastRead = 0;
  uint32_t UserStamp = 0;   // whose record it is
  uint16_t UserNumber = 0;
  uint8_t Pending = 0;      // the sysop has still to approve the join
};

void DecodeUserMsgEntry(const uint8_t* record, UserMsgEntry& entry);
// Writes the entry's fields only: the bytes it does not define stay as
// `record` holds them, so a record written afresh starts from zeros and a
// record changed in place starts from the bytes read.
void EncodeUserMsgEntry(const UserMsgEntry& entry, uint8_t* record);

}  // namespace kavel
