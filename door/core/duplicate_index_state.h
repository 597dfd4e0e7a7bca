// What the duplicate check keeps of one conference's MESSAGE.CTL during an
// upload: the compared fields of every header, hashed, so that a reply is
// compared with the few headers that can match instead of the whole base.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kavel {

struct DuplicateIndex {
  uint32_t Records = 0;  // records 0 .. Records - 1 are indexed
  // Record 0 and the last indexed record as they were read: when either has
  // changed, the base was rewritten (purged, renumbered) and is read again.
  std::array<uint8_t, 128> First{};
  std::array<uint8_t, 128> Last{};
  // Hash of the compared fields -> record numbers, ascending. Deleted
  // records are kept too: what a candidate holds now is read from the file.
  std::unordered_map<uint64_t, std::vector<uint32_t>> Buckets;
};

}  // namespace kavel
