// Little-endian field access for the host's and the door's binary records.
// Records are decoded field by field at their offsets, never by casting.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace kavel {

inline uint8_t GetByte(const uint8_t* p, size_t off) { return p[off]; }
inline uint16_t GetWord(const uint8_t* p, size_t off) {
  return static_cast<uint16_t>(p[off] | (p[off + 1] << 8));
}
inline int16_t GetInt16(const uint8_t* p, size_t off) {
  return static_cast<int16_t>(GetWord(p, off));
}
inline uint32_t GetDword(const uint8_t* p, size_t off) {
  return static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
         (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}
inline int32_t GetLong(const uint8_t* p, size_t off) {
  return static_cast<int32_t>(GetDword(p, off));
}
inline void PutByte(uint8_t* p, size_t off, uint8_t v) { p[off] = v; }
inline void PutWord(uint8_t* p, size_t off, uint16_t v) {
  p[off] = static_cast<uint8_t>(v);
  p[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutInt16(uint8_t* p, size_t off, int16_t v) { PutWord(p, off, static_cast<uint16_t>(v)); }
inline void PutDword(uint8_t* p, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLong(uint8_t* p, size_t off, int32_t v) { PutDword(p, off, static_cast<uint32_t>(v)); }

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
