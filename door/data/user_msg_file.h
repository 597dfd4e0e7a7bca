// The callers' records of a conference: USER_MSG.CTL (16 bytes a caller
// who joined) and its hashed index USER_MSG.IDX by user number.
#pragma once

#include <cstdint>

#include "door/data/file_access.h"
#include "door/data/pointer_index.h"

namespace kavel {

struct Context;
struct Conference;

inline constexpr uint16_t UserMsgRecordSize = 16;

struct UserMsgEntry {
  uint8_t Free = 0;         // non-zero: may be reused by the next join
  uint16_t LastRead = 0;
  uint32_t UserStamp = 0;   // whose record it is
  uint16_t UserNumber = 0;
  uint8_t Pending = 0;      // the sysop has still to approve the join
};

void DecodeUserMsgEntry(const uint8_t* record, UserMsgEntry& entry);
// Writes the record afresh: the bytes the entry does not define are zero.
void EncodeUserMsgEntry(const UserMsgEntry& entry, uint8_t* record);

// Opens USER_MSG.CTL and USER_MSG.IDX without a lock, creating both (each
// creation logged) when USER_MSG.CTL does not exist. Returns 0, or the
// error of the USER_MSG.CTL open with nothing left open; a failing index
// open is fatal.
uint16_t OpenCallerFiles(Context& ctx, const Conference& conf, DataFile& ctl, DataFile& idx);

// Opens both existing files for a join or unjoin, failures fatal, and holds
// the lock of USER_MSG.CTL until it is closed, so that no other node picks
// or changes records meanwhile.
void OpenCallerFilesForUpdate(Context& ctx, const Conference& conf, DataFile& ctl,
                              DataFile& idx);

// Reads record `record` of USER_MSG.CTL; false when it cannot be read.
bool ReadUserMsgEntry(const DataFile& ctl, uint16_t record, UserMsgEntry& entry);

// The index look-up of a caller, verified by the stamp in USER_MSG.CTL.
// `verified` (optional) receives the record that verified the hit.
IndexHit LookupCaller(Context& ctx, const DataFile& ctl, const DataFile& idx, uint16_t userNumber,
                      uint32_t userStamp, UserMsgEntry* verified = nullptr);

}  // namespace kavel
