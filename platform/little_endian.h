// Little-endian integers at an offset in a byte buffer: the byte order of
// the DOS files the door reads and writes, and of the archives the
// stand-ins look into. Never by casting memory.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace kavel
