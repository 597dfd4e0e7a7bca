// The duplicate check's index of a conference's MESSAGE.CTL: every header's
// From, To, Subject, date and time hashed, read once and then only from
// where the file ended, so that a check costs the same in any size of base.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "door/core/duplicate_index_state.h"
#include "platform/dos_handles.h"

namespace kavel {

struct Context;

// Brings the index up to date with the open base: indexes the records
// added since the last call, or all of them again when the base was
// rewritten meanwhile. `progress` is called now and then while reading.
// I/O errors are fatal.
void RefreshDuplicateIndex(Context& ctx, DuplicateIndex& index, const DataFile& base,
                           const std::function<void()>& progress);

// Record numbers whose compared fields may equal those of `record`, in
// ascending order (null when none can); the caller reads and compares
// them.
const std::vector<uint32_t>* DuplicateCandidates(const DuplicateIndex& index, const uint8_t* record);

}  // namespace kavel
