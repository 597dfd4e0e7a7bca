// Changes to the host's hashed indexes (USER_MSG.IDX; USER.IDX has the same
// slot layout and probe path, see host_users.h for the slots and the
// look-up). Keys collide, so every hit is verified against the data file.
#pragma once

#include <cstdint>
#include <functional>

#include "door/data/file_access.h"
#include "door/data/host_users.h"

namespace kavel {

struct Context;

inline constexpr uint16_t IndexRecordSize = IndexSlotSize;
inline constexpr uint32_t NewIndexRecords = 504;  // 503 slots

struct IndexHit {
  ProbeResult Result = ProbeResult::NotFound;
  uint16_t Slot = 0;    // record number in the index (slot s is record s + 1)
  IndexSlot Entry;
};

// Tells whether data record `record` belongs to the key sought; an
// unreadable record is not verified.
using VerifyRecord = std::function<bool(uint16_t record)>;

// The first verified slot of the key; a never-used slot ends the search.
// Only Found is a success. Read errors are fatal.
IndexHit LookupIndex(Context& ctx, const DataFile& index, uint16_t key, const VerifyRecord& verify);

// Writes {0, 0, key, record} into the first never-used or disabled slot on
// the key's probe path. Returns the slot's record number, 0 when the index
// is full.
uint16_t InsertIndex(Context& ctx, DataFile& index, uint16_t key, uint16_t record);

// Marks the key's verified slot removed. Returns the data record it pointed
// to, 0 when there is no such slot or it was removed already.
uint16_t RemoveIndexEntry(Context& ctx, DataFile& index, uint16_t key, const VerifyRecord& verify);

// Marks the key's verified, removed slot disabled, so that it may be
// reused; false when there is no such slot.
bool RetireIndexEntry(Context& ctx, DataFile& index, uint16_t key, const VerifyRecord& verify);

}  // namespace kavel
