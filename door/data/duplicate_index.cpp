/*
 * Keeps hash buckets of message header numbers in step with a growing base. Each refresh compares
 * the first and last indexed headers with the file, empties the index when either differs or is
 * gone, then reads on from Records in chunks. A lookup sees only what the latest refresh indexed,
 * so the refresh has to come first.
 */
#include "door/data/duplicate_index.h"

#include <cstring>

#include "door/core/fatal_error.h"
#include "door/records/message_header.h"

namespace kavel {

namespace {

constexpr uint32_t ReadChunk = 256;  // records read at once

bool SameRecord(const std::array<uint8_t, 128>& kept, const uint8_t* now) {
  return std::memcmp(kept.data(), now, kept.size()) == 0;
}

// False when a record already indexed has changed or gone: the base was
// rewritten and its numbers no longer mean what the index says.
bool StillValid(Context& ctx, const DuplicateIndex& index, const DataFile& base, uint32_t count) {
  if (index.Records == 0) return true;
  // Tested before the reads, since a shortened base no longer has the last indexed record.
  if (count < index.Records) return false;
  uint8_t record[MessageHeaderSize];
  IoErrorFatal(ctx, base.ReadRecord(0, record), base.Path);
  if (!SameRecord(index.First, record)) return false;
  IoErrorFatal(ctx, base.ReadRecord(index.Records - 1, record), base.Path);
  return SameRecord(index.Last, record);
}

}  // namespace

void RefreshDuplicateIndex(Context& ctx, DuplicateIndex& index, const DataFile& base,
                           const std::function<void()>& progress) {
  static_assert(sizeof(DuplicateIndex::First) == MessageHeaderSize);
  const uint32_t count = base.RecordCount();
  if (!StillValid(ctx, index, base, count)) index = DuplicateIndex{};
  std::vector<uint8_t> chunk;
  for (uint32_t first = index.Records; first < count; first += ReadChunk) {
    // With 600 records and an empty index the chunks hold 256, 256 and 88.
    const uint32_t n = count - first < ReadChunk ? count - first : ReadChunk;
    chunk.resize(static_cast<size_t>(n) * MessageHeaderSize);
    IoErrorFatal(ctx,
                 base.ReadAt(static_cast<uint64_t>(first) * MessageHeaderSize, chunk.data(),
                             chunk.size()),
                 base.Path);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* rec = chunk.data() + static_cast<size_t>(i) * MessageHeaderSize;
      index.Buckets[TextFieldsHash(rec)].push_back(first + i);
      if (first + i == 0) std::memcpy(index.First.data(), rec, MessageHeaderSize);
      // Uses the count taken at the start, so Last is record Records - 1 when the loop ends; later
      // additions wait for the next refresh.
      if (first + i == count - 1) std::memcpy(index.Last.data(), rec, MessageHeaderSize);
    }
    index.Records = first + n;
    if (progress) progress();
  }
}

// The pointer leads into the index, so a refresh that empties it leaves the pointer dangling.
const std::vector<uint32_t>* DuplicateCandidates(const DuplicateIndex& index, const uint8_t* record) {
  auto it = index.Buckets.find(TextFieldsHash(record));
  return it == index.Buckets.end() ? nullptr : &it->second;
}

}  // namespace kavel
