// Field access for the host's and the door's binary records. Records are
// decoded field by field at their offsets, never by casting: the integers
// through platform/little_endian.h, the length-prefixed strings here.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/little_endian.h"

namespace kavel {

// Length-prefixed string field (Pascal style): one length byte then up to
// `max` characters. Reading cuts a length byte above `max`; writing cuts
// the text at `max` and zeroes the rest of the field.
inline std::string GetPString(const uint8_t* p, size_t off, size_t max) {
  size_t n = p[off];
  if (n > max) n = max;
  return std::string(reinterpret_cast<const char*>(p + off + 1), n);
}
inline void PutPString(uint8_t* p, size_t off, size_t max, const std::string& s) {
  size_t n = s.size() < max ? s.size() : max;
  p[off] = static_cast<uint8_t>(n);
  std::memcpy(p + off + 1, s.data(), n);
  std::memset(p + off + 1 + n, 0, max - n);
}

}  // namespace kavel
