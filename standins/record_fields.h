// Little-endian records of the archive formats the stand-ins read and
// write: one table of fields (offset, width, member or fixed value) per
// layout drives both the decoder and the encoder, and FillsRecord lets a
// static_assert prove that the fields cover the record. Bytes are put and
// read at their offsets, never by casting memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/little_endian.h"

namespace kavel::standin {

using kavel::GetDword;
using kavel::GetWord;
using kavel::PutDword;
using kavel::PutWord;

namespace fields {

// A field of record R: a 2- or 4-byte number held by a member, or, with no
// member, a fixed value (a signature) that is written as it is and that a
// decoded record must carry.
template <class R>
struct Field {
  uint16_t Offset;
  uint8_t Width;
  uint16_t R::*Word;
  uint32_t R::*Dword;
  uint32_t Fixed;
};

template <class R> constexpr Field<R> Word(uint16_t at, uint16_t R::*m) { return {at, 2, m, nullptr, 0}; }
template <class R> constexpr Field<R> Dword(uint16_t at, uint32_t R::*m) { return {at, 4, nullptr, m, 0}; }
template <class R> constexpr Field<R> FixedDword(uint16_t at, uint32_t value) {
  return {at, 4, nullptr, nullptr, value};
}

template <class R, class... F>
constexpr std::array<Field<R>, sizeof...(F)> Fields(F... f) {
  return {Field<R>(f)...};
}

// The fields follow each other from offset 0 without gap or overlap and
// the last one ends at `size`.
template <class R, size_t N>
constexpr bool FillsRecord(const std::array<Field<R>, N>& table, size_t size) {
  size_t next = 0;
  for (const Field<R>& f : table) {
    if (f.Offset != next || (f.Width != 2 && f.Width != 4)) return false;
    next += f.Width;
  }
  return next == size;
}

template <class R, size_t N>
void Encode(const std::array<Field<R>, N>& table, const R& r, uint8_t* p) {
  for (const Field<R>& f : table) {
    if (f.Word)
      PutWord(p, f.Offset, r.*f.Word);
    else if (f.Dword)
      PutDword(p, f.Offset, r.*f.Dword);
    else if (f.Width == 2)
      PutWord(p, f.Offset, static_cast<uint16_t>(f.Fixed));
    else
      PutDword(p, f.Offset, f.Fixed);
  }
}

// False when a fixed field holds another value (not such a record).
template <class R, size_t N>
bool Decode(const std::array<Field<R>, N>& table, const uint8_t* p, R& r) {
  for (const Field<R>& f : table) {
    if (f.Word)
      r.*f.Word = GetWord(p, f.Offset);
    else if (f.Dword)
      r.*f.Dword = GetDword(p, f.Offset);
    else if ((f.Width == 2 ? GetWord(p, f.Offset) : GetDword(p, f.Offset)) != f.Fixed)
      return false;
  }
  return true;
}

}  // namespace fields
}  // namespace kavel::standin
