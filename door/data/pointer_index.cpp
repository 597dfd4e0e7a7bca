/*
 * Finds, adds and retires entries in a hashed index file by walking a key's probe path one slot at
 * a time. Removal and retirement both start from a verified look-up and write back the slot it
 * returned. An entry has to be removed before it can be retired, and only a retired one gives its
 * slot back to insertion.
 */
#include "door/data/pointer_index.h"

#include "door/core/fatal_error.h"

namespace kavel {

namespace {

uint32_t SlotCount(const DataFile& index) {
  uint32_t records = index.RecordCount();
  // The first record holds no slot; an empty file gives 0 here instead of wrapping below zero.
  return records > 0 ? records - 1 : 0;
}

IndexSlot ReadSlot(Context& ctx, const DataFile& index, uint32_t recordNumber) {
  uint8_t raw[IndexRecordSize];
  IoErrorFatal(ctx, index.ReadRecord(recordNumber, raw), index.Path);
  IndexSlot slot;
  DecodeIndexSlot(raw, slot);
  return slot;
}

void WriteSlot(Context& ctx, DataFile& index, uint32_t recordNumber, const IndexSlot& slot) {
  uint8_t raw[IndexRecordSize];
  EncodeIndexSlot(slot, raw);
  IoErrorFatal(ctx, index.WriteRecord(recordNumber, raw), index.Path);
}

}  // namespace

IndexHit LookupIndex(Context& ctx, const DataFile& index, uint16_t key, const VerifyRecord& verify) {
  IndexHit hit;
  uint32_t slot = 0;
  hit.Result = ProbeIndex(
      SlotCount(index), key,
      [&](uint32_t s, IndexSlot& out) {
        out = ReadSlot(ctx, index, s + 1);
        return true;
      },
      [&](const IndexSlot& candidate) {
        // A colliding entry is refused here, so hit.Entry is filled only from a verified slot.
        if (!verify(candidate.Record)) return false;
        hit.Entry = candidate;
        return true;
      },
      &slot);
  if (hit.Result != ProbeResult::NotFound) hit.Slot = static_cast<uint16_t>(slot + 1);
  return hit;
}

uint16_t InsertIndex(Context& ctx, DataFile& index, uint16_t key, uint16_t record) {
  const uint32_t slots = SlotCount(index);
  if (slots == 0) return 0;
  const uint32_t start = key % slots;
  uint32_t step = (key / 256u) % slots;
  // A step of 0 would end the loop after one slot. Key 1000 in 503 slots starts at 497 with step
  // 3, so it tries 497, 500, then 0.
  if (step == 0) step = 1;
  uint32_t s = start;
  do {
    IndexSlot slot = ReadSlot(ctx, index, s + 1);
    // A slot that is removed but not yet disabled is passed over, as RetireIndexEntry still needs
    // its entry.
    if (slot.Record == 0 || (slot.Removed != 0 && slot.Disabled != 0)) {
      WriteSlot(ctx, index, s + 1, IndexSlot{0, 0, key, record});
      return static_cast<uint16_t>(s + 1);
    }
    s = (s + step) % slots;
  } while (s != start);
  return 0;
}

uint16_t RemoveIndexEntry(Context& ctx, DataFile& index, uint16_t key,
                          const VerifyRecord& verify) {
  IndexHit hit = LookupIndex(ctx, index, key, verify);
  if (hit.Result != ProbeResult::Found) return 0;
  hit.Entry.Removed = 1;
  WriteSlot(ctx, index, hit.Slot, hit.Entry);
  return hit.Entry.Record;
}

bool RetireIndexEntry(Context& ctx, DataFile& index, uint16_t key, const VerifyRecord& verify) {
  IndexHit hit = LookupIndex(ctx, index, key, verify);
  if (hit.Result != ProbeResult::Removed) return false;
  hit.Entry.Disabled = 1;
  WriteSlot(ctx, index, hit.Slot, hit.Entry);
  return true;
}

}  // namespace kavel
