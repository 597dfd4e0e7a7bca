// One table per record layout: each field's offset, width and kind, bound
// to the struct member it fills. The same table drives the decoder and the
// encoder, and FillsRecord lets a static_assert prove that the fields
// cover the record without gaps or overlaps. Fields are read and written
// at their offsets with bytes.h, never by casting memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "door/records/bytes.h"
#include "door/records/mbf.h"
#include "door/records/text_helpers.h"

namespace kavel::layout {

enum class FieldKind : uint8_t {
  Byte,     // uint8_t
  Char,     // char
  Flag,     // bool: written 0 or 1, any non-zero byte reads as on
  Word,     // uint16_t
  Int16,    // int16_t
  Dword,    // uint32_t
  Long,     // int32_t
  Int16x3,  // int16_t[3]
  Mbf,      // uint32_t as a Microsoft Binary Format single
  PString,  // length byte and up to Width - 1 characters; the rest zeroed
  Text,     // NUL-padded host text: read up to the first NUL, written
            // with at most Width - 1 characters and NULs after them
  KeptText,  // host text read as at most Width - 1 characters and stored
             // only when it differs from the bytes already there, so a
             // field filled to its last byte survives an unchanged write
  Padded,   // space-padded text at full width, cut to it when written
  Bytes,    // raw bytes; a shorter value is written padded with zeros
  TextList,  // Width / Slot NUL-padded texts of Slot bytes each: read as
             // one string a slot; written with missing slots zeroed and
             // entries beyond the last slot dropped
  Zero,     // reserved: not read, written as zeros
  Space,    // not read, written as spaces
  Kept,     // not read and not written: stays as the buffer holds it
};

// A field of record R; M holds the member pointer of the type its Kind
// names (none for the gaps). The factories below set Width by the kind.
template <class R>
struct Field {
  union Member {
    constexpr Member() : None(nullptr) {}
    constexpr Member(uint8_t R::*m) : U8(m) {}
    constexpr Member(char R::*m) : Ch(m) {}
    constexpr Member(bool R::*m) : B(m) {}
    constexpr Member(uint16_t R::*m) : U16(m) {}
    constexpr Member(int16_t R::*m) : I16(m) {}
    constexpr Member(uint32_t R::*m) : U32(m) {}
    constexpr Member(int32_t R::*m) : I32(m) {}
    constexpr Member(int16_t (R::*m)[3]) : I16x3(m) {}
    constexpr Member(std::string R::*m) : Str(m) {}
    constexpr Member(std::vector<uint8_t> R::*m) : Vec(m) {}
    constexpr Member(std::vector<std::string> R::*m) : Strs(m) {}
    std::nullptr_t None;
    uint8_t R::*U8;
    char R::*Ch;
    bool R::*B;
    uint16_t R::*U16;
    int16_t R::*I16;
    uint32_t R::*U32;
    int32_t R::*I32;
    int16_t (R::*I16x3)[3];
    std::string R::*Str;
    std::vector<uint8_t> R::*Vec;
    std::vector<std::string> R::*Strs;
  };
  uint16_t Offset;
  uint16_t Width;
  FieldKind Kind;
  Member M;
  uint16_t Slot = 0;  // TextList: the bytes of one entry
};

// The fields as a table reads them: Byte(31, &ControlRecord::InDoor).
template <class R> constexpr Field<R> Byte(uint16_t at, uint8_t R::*m) { return {at, 1, FieldKind::Byte, m}; }
template <class R> constexpr Field<R> Char(uint16_t at, char R::*m) { return {at, 1, FieldKind::Char, m}; }
template <class R> constexpr Field<R> Flag(uint16_t at, bool R::*m) { return {at, 1, FieldKind::Flag, m}; }
template <class R> constexpr Field<R> Word(uint16_t at, uint16_t R::*m) { return {at, 2, FieldKind::Word, m}; }
template <class R> constexpr Field<R> Int16(uint16_t at, int16_t R::*m) { return {at, 2, FieldKind::Int16, m}; }
template <class R> constexpr Field<R> Dword(uint16_t at, uint32_t R::*m) { return {at, 4, FieldKind::Dword, m}; }
template <class R> constexpr Field<R> Long(uint16_t at, int32_t R::*m) { return {at, 4, FieldKind::Long, m}; }
template <class R> constexpr Field<R> Int16x3(uint16_t at, int16_t (R::*m)[3]) { return {at, 6, FieldKind::Int16x3, m}; }
template <class R> constexpr Field<R> Mbf(uint16_t at, uint32_t R::*m) { return {at, 4, FieldKind::Mbf, m}; }
// `max` characters after the length byte.
template <class R> constexpr Field<R> PString(uint16_t at, uint16_t max, std::string R::*m) {
  return {at, static_cast<uint16_t>(max + 1), FieldKind::PString, m};
}
template <class R> constexpr Field<R> Text(uint16_t at, uint16_t width, std::string R::*m) {
  return {at, width, FieldKind::Text, m};
}
template <class R> constexpr Field<R> KeptText(uint16_t at, uint16_t width, std::string R::*m) {
  return {at, width, FieldKind::KeptText, m};
}
template <class R> constexpr Field<R> Padded(uint16_t at, uint16_t width, std::string R::*m) {
  return {at, width, FieldKind::Padded, m};
}
template <class R> constexpr Field<R> Bytes(uint16_t at, uint16_t width, std::vector<uint8_t> R::*m) {
  return {at, width, FieldKind::Bytes, m};
}
// `count` texts of `slot` bytes each.
template <class R>
constexpr Field<R> TextList(uint16_t at, uint16_t count, uint16_t slot, std::vector<std::string> R::*m) {
  return {at, static_cast<uint16_t>(count * slot), FieldKind::TextList, m, slot};
}

// Bytes no member holds; they fit into the table of any record.
struct Gap {
  uint16_t Offset;
  uint16_t Width;
  FieldKind Kind;
  template <class R>
  constexpr operator Field<R>() const { return {Offset, Width, Kind, {}}; }
};
constexpr Gap Zero(uint16_t at, uint16_t width) { return {at, width, FieldKind::Zero}; }
constexpr Gap Space(uint16_t at, uint16_t width) { return {at, width, FieldKind::Space}; }
constexpr Gap Kept(uint16_t at, uint16_t width) { return {at, width, FieldKind::Kept}; }

// The table of record R: Fields<R>(Byte(0, &R::A), Word(1, &R::B), ...).
template <class R, class... F>
constexpr std::array<Field<R>, sizeof...(F)> Fields(F... fields) {
  return {Field<R>(fields)...};
}

// True when the fields follow each other from offset 0 without gap or
// overlap and the last one ends at `size`.
template <class R, size_t N>
constexpr bool FillsRecord(const std::array<Field<R>, N>& fields, size_t size) {
  size_t next = 0;
  for (const Field<R>& f : fields) {
    if (f.Offset != next || f.Width == 0) return false;
    next += f.Width;
  }
  return next == size;
}

// Text up to the first NUL of the field, into a string that keeps its
// buffer (a scan decodes every header into the same record).
inline void AssignText(std::string& out, const uint8_t* field, size_t width) {
  const char* p = reinterpret_cast<const char*>(field);
  const void* nul = std::memchr(p, '\0', width);
  out.assign(p, nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : width);
}

// Host text as KeptText reads it: at most width - 1 characters even when
// the last byte is not NUL.
inline void AssignKeptText(std::string& out, const uint8_t* field, size_t width) {
  AssignText(out, field, width);
  if (out.size() > width - 1) out.resize(width - 1);
}

inline void StorePadded(std::string_view text, uint8_t* field, size_t width) {
  const size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', width - n);
}

template <class R>
void DecodeField(const Field<R>& f, const uint8_t* p, R& r) {
  const size_t at = f.Offset;
  switch (f.Kind) {
    case FieldKind::Byte: r.*f.M.U8 = GetByte(p, at); break;
    case FieldKind::Char: r.*f.M.Ch = static_cast<char>(GetByte(p, at)); break;
    case FieldKind::Flag: r.*f.M.B = GetByte(p, at) != 0; break;
    case FieldKind::Word: r.*f.M.U16 = GetWord(p, at); break;
    case FieldKind::Int16: r.*f.M.I16 = GetInt16(p, at); break;
    case FieldKind::Dword: r.*f.M.U32 = GetDword(p, at); break;
    case FieldKind::Long: r.*f.M.I32 = GetLong(p, at); break;
    case FieldKind::Int16x3:
      for (size_t i = 0; i < 3; ++i) (r.*f.M.I16x3)[i] = GetInt16(p, at + 2 * i);
      break;
    case FieldKind::Mbf: r.*f.M.U32 = DecodeMbf(p + at); break;
    case FieldKind::PString: r.*f.M.Str = GetPString(p, at, f.Width - 1u); break;
    case FieldKind::Text: AssignText(r.*f.M.Str, p + at, f.Width); break;
    case FieldKind::KeptText: AssignKeptText(r.*f.M.Str, p + at, f.Width); break;
    case FieldKind::Padded: (r.*f.M.Str).assign(reinterpret_cast<const char*>(p + at), f.Width); break;
    case FieldKind::Bytes: (r.*f.M.Vec).assign(p + at, p + at + f.Width); break;
    case FieldKind::TextList: {
      std::vector<std::string>& list = r.*f.M.Strs;
      list.resize(f.Width / f.Slot);
      for (size_t i = 0; i < list.size(); ++i) AssignText(list[i], p + at + i * f.Slot, f.Slot);
      break;
    }
    case FieldKind::Zero:
    case FieldKind::Space:
    case FieldKind::Kept: break;
  }
}

template <class R>
void EncodeField(const Field<R>& f, const R& r, uint8_t* p) {
  const size_t at = f.Offset;
  switch (f.Kind) {
    case FieldKind::Byte: PutByte(p, at, r.*f.M.U8); break;
    case FieldKind::Char: PutByte(p, at, static_cast<uint8_t>(r.*f.M.Ch)); break;
    case FieldKind::Flag: PutByte(p, at, r.*f.M.B ? 1 : 0); break;
    case FieldKind::Word: PutWord(p, at, r.*f.M.U16); break;
    case FieldKind::Int16: PutInt16(p, at, r.*f.M.I16); break;
    case FieldKind::Dword: PutDword(p, at, r.*f.M.U32); break;
    case FieldKind::Long: PutLong(p, at, r.*f.M.I32); break;
    case FieldKind::Int16x3:
      for (size_t i = 0; i < 3; ++i) PutInt16(p, at + 2 * i, (r.*f.M.I16x3)[i]);
      break;
    case FieldKind::Mbf: EncodeMbf(r.*f.M.U32, p + at); break;
    case FieldKind::PString: PutPString(p, at, f.Width - 1u, r.*f.M.Str); break;
    case FieldKind::Text: StoreField(r.*f.M.Str, p + at, f.Width); break;
    case FieldKind::KeptText: {
      std::string there;
      AssignKeptText(there, p + at, f.Width);
      if (r.*f.M.Str != there) StoreField(r.*f.M.Str, p + at, f.Width);
      break;
    }
    case FieldKind::Padded: StorePadded(r.*f.M.Str, p + at, f.Width); break;
    case FieldKind::Bytes: {
      const std::vector<uint8_t>& v = r.*f.M.Vec;
      const size_t n = v.size() < f.Width ? v.size() : f.Width;
      if (n > 0) std::memcpy(p + at, v.data(), n);
      std::memset(p + at + n, 0, f.Width - n);
      break;
    }
    case FieldKind::TextList: {
      const std::vector<std::string>& list = r.*f.M.Strs;
      for (size_t i = 0; i < f.Width / f.Slot; ++i)
        StoreField(i < list.size() ? std::string_view(list[i]) : std::string_view(""), p + at + i * f.Slot,
                   f.Slot);
      break;
    }
    case FieldKind::Zero: std::memset(p + at, 0, f.Width); break;
    case FieldKind::Space: std::memset(p + at, ' ', f.Width); break;
    case FieldKind::Kept: break;
  }
}

template <class R, size_t N>
void DecodeFields(const std::array<Field<R>, N>& fields, const uint8_t* p, R& r) {
  for (const Field<R>& f : fields) DecodeField(f, p, r);
}

template <class R, size_t N>
void EncodeFields(const std::array<Field<R>, N>& fields, const R& r, uint8_t* p) {
  for (const Field<R>& f : fields) EncodeField(f, r, p);
}

}  // namespace kavel::layout
