// The callers' files of a conference: USER_MSG.CTL (one record a caller
// who joined, door/records/user_msg_record.h) and its hashed index
// USER_MSG.IDX by user number.
#pragma once

#include <cstdint>

#include "door/data/file_access.h"
#include "door/data/pointer_index.h"
#include "door/records/user_msg_record.h"

namespace kavel {

struct Context;
struct Conference;

// Opens USER_MSG.CTL and USER_MSG.IDX without a lock, creating both (each
// creation logged) when USER_MSG.CTL does not exist. Returns Ok, or the
// error of the USER_MSG.CTL open with nothing left open; a failing index
// open is fatal.
dos::Result OpenCallerFiles(Context& ctx, const Conference& conf, DataFile& ctl, DataFile& idx);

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
