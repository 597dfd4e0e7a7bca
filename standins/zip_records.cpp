/*
 * Turns ZIP records into bytes and back, with one field table per record serving both directions.
 * Reading works backwards from the end of an archive held in memory: the end record leads to the
 * central directory, each entry there to its local header, and that header to the packed data.
 * Writing starts from a ZipMember, so a member that was read can be written again at a new offset.
 * The stamp functions convert between Unix seconds and the DOS date and time that the records
 * hold.
 */
#include "standins/zip_records.h"

#include <ctime>

#include "standins/record_fields.h"

namespace kavel::standin {

namespace {

using namespace fields;

// Each offset must be where the field before it ends: the Dword at 14 ends at 18, where PackedSize
// begins. A gap, an overlap or a wrong total stops the build at the static_assert.
constexpr auto LocalFields = Fields<ZipLocalHeader>(
    FixedDword<ZipLocalHeader>(0, ZipLocalSignature), Word(4, &ZipLocalHeader::VersionNeeded),
    Word(6, &ZipLocalHeader::Flags), Word(8, &ZipLocalHeader::Method), Word(10, &ZipLocalHeader::Time),
    Word(12, &ZipLocalHeader::Date), Dword(14, &ZipLocalHeader::Crc), Dword(18, &ZipLocalHeader::PackedSize),
    Dword(22, &ZipLocalHeader::Size), Word(26, &ZipLocalHeader::NameLength),
    Word(28, &ZipLocalHeader::ExtraLength));
static_assert(FillsRecord(LocalFields, ZipLocalHeaderSize));

constexpr auto CentralFields = Fields<ZipCentralHeader>(
    FixedDword<ZipCentralHeader>(0, ZipCentralSignature), Word(4, &ZipCentralHeader::VersionMadeBy),
    Word(6, &ZipCentralHeader::VersionNeeded), Word(8, &ZipCentralHeader::Flags),
    Word(10, &ZipCentralHeader::Method), Word(12, &ZipCentralHeader::Time), Word(14, &ZipCentralHeader::Date),
    Dword(16, &ZipCentralHeader::Crc), Dword(20, &ZipCentralHeader::PackedSize),
    Dword(24, &ZipCentralHeader::Size), Word(28, &ZipCentralHeader::NameLength),
    Word(30, &ZipCentralHeader::ExtraLength), Word(32, &ZipCentralHeader::CommentLength),
    Word(34, &ZipCentralHeader::DiskStart), Word(36, &ZipCentralHeader::InternalAttributes),
    Dword(38, &ZipCentralHeader::ExternalAttributes), Dword(42, &ZipCentralHeader::LocalOffset));
static_assert(FillsRecord(CentralFields, ZipCentralHeaderSize));

constexpr auto EndFields = Fields<ZipEndRecord>(
    FixedDword<ZipEndRecord>(0, ZipEndSignature), Word(4, &ZipEndRecord::Disk),
    Word(6, &ZipEndRecord::CentralDisk), Word(8, &ZipEndRecord::DiskEntries), Word(10, &ZipEndRecord::Entries),
    Dword(12, &ZipEndRecord::CentralSize), Dword(16, &ZipEndRecord::CentralOffset),
    Word(20, &ZipEndRecord::CommentLength));
static_assert(FillsRecord(EndFields, ZipEndRecordSize));

// Encode fills only the first `size` bytes, and `tail` replaces the zeros behind them. A local
// header for the name "A.TXT" comes out as 30 + 5 = 35 bytes.
template <class R, size_t N>
std::string Encoded(const std::array<Field<R>, N>& table, const R& r, size_t size, const std::string& tail) {
  std::string out(size + tail.size(), '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
  Encode(table, r, p);
  out.replace(size, tail.size(), tail);
  return out;
}

// The fields the local and the central header both hold of a member.
template <class H>
void CopyMemberFields(const ZipMember& m, H& h) {
  h.VersionNeeded = m.VersionNeeded;
  h.Flags = m.Flags;
  h.Method = m.Method;
  h.Time = m.Time;
  h.Date = m.Date;
  h.Crc = m.Crc;
  h.PackedSize = m.PackedSize;
  h.Size = m.Size;
  // The cast would cut a name over 65535 bytes; ZipWriter::Append refuses such a member before its
  // header is written. ExtraLength keeps its default 0, so nothing but the name may follow the
  // header.
  h.NameLength = static_cast<uint16_t>(m.Name.size());
}

}  // namespace

std::string ZipLocalBytes(const ZipMember& m) {
  ZipLocalHeader h;
  CopyMemberFields(m, h);
  return Encoded(LocalFields, h, ZipLocalHeaderSize, m.Name);
}

std::string ZipCentralBytes(const ZipMember& m) {
  ZipCentralHeader h;
  CopyMemberFields(m, h);
  h.ExternalAttributes = m.ExternalAttributes;
  // Fits in 32 bits because ZipWriter::Append keeps the end of each member below ZipMostBytes.
  h.LocalOffset = static_cast<uint32_t>(m.LocalOffset);
  return Encoded(CentralFields, h, ZipCentralHeaderSize, m.Name);
}

std::string ZipEndBytes(uint16_t entries, uint32_t size, uint32_t offset) {
  ZipEndRecord e;
  e.DiskEntries = e.Entries = entries;
  e.CentralSize = size;
  e.CentralOffset = offset;
  return Encoded(EndFields, e, ZipEndRecordSize, "");
}

bool ReadZipDirectory(const uint8_t* data, size_t size, std::vector<ZipMember>& members) {
  members.clear();
  if (size < ZipEndRecordSize) return false;
  // The end record sits at the end, behind a comment of at most 65535 bytes.
  ZipEndRecord end;
  bool found = false;
  const size_t lowest = size > ZipEndRecordSize + 0xFFFF ? size - ZipEndRecordSize - 0xFFFF : 0;
  // Searches backwards, beginning with an archive that has no comment. The decrement in the
  // condition lets the body see `lowest` itself: with size 22, `at` starts at 1 and the body runs
  // once with 0. The signature alone is not enough, as its bytes may occur in data or in a
  // comment, so the comment length must also reach exactly to the end.
  for (size_t at = size - ZipEndRecordSize + 1; at-- > lowest;)
    if (Decode(EndFields, data + at, end) && at + ZipEndRecordSize + end.CommentLength == size) {
      found = true;
      break;
    }
  if (!found || end.Disk != 0 || end.CentralDisk != 0 || end.DiskEntries != end.Entries) return false;
  // A count or offset at its most is a ZIP64 archive's: not read here.
  if (end.Entries == 0xFFFF || end.CentralOffset == ZipMostBytes || end.CentralSize == ZipMostBytes) return false;
  // Added in 64 bits, since two 32-bit values could wrap and pass the check below.
  const uint64_t centralEnd = uint64_t{end.CentralOffset} + end.CentralSize;
  if (centralEnd > size) return false;
  uint64_t at = end.CentralOffset;
  for (uint16_t n = 0; n < end.Entries; ++n) {
    ZipCentralHeader c;
    // The bounds test must come first, because Decode reads the header's 46 bytes without knowing
    // where the buffer ends.
    if (at + ZipCentralHeaderSize > centralEnd || !Decode(CentralFields, data + at, c)) return false;
    const uint64_t next = at + ZipCentralHeaderSize + c.NameLength + c.ExtraLength + c.CommentLength;
    if (next > centralEnd || c.DiskStart != 0) return false;
    ZipMember m;
    m.Name.assign(reinterpret_cast<const char*>(data + at + ZipCentralHeaderSize), c.NameLength);
    m.VersionNeeded = c.VersionNeeded;
    m.Flags = c.Flags;
    m.Method = c.Method;
    m.Time = c.Time;
    m.Date = c.Date;
    m.Crc = c.Crc;
    m.PackedSize = c.PackedSize;
    m.Size = c.Size;
    m.ExternalAttributes = c.ExternalAttributes;
    m.LocalOffset = c.LocalOffset;
    ZipLocalHeader l;
    // Only the place and signature of the local header are checked. Sizes and CRC are taken from
    // the central entry, since a local header with the data descriptor flag may hold zeros for
    // them.
    if (m.LocalOffset + ZipLocalHeaderSize > end.CentralOffset || !Decode(LocalFields, data + m.LocalOffset, l))
      return false;
    // Uses the lengths of the local header, whose extra field may differ from the central one.
    // With LocalOffset 100, a 5-byte name and no extra field, the data begins at 135.
    m.DataOffset = m.LocalOffset + ZipLocalHeaderSize + l.NameLength + l.ExtraLength;
    if (m.DataOffset + m.PackedSize > end.CentralOffset) return false;
    members.push_back(m);
    at = next;
  }
  return true;
}

DosStamp DosStampOf(int64_t unixSeconds) {
  // Adding one and clearing the lowest bit rounds up: 7 becomes 8, and 8 stays 8. This comes
  // before the split into fields so that a carry reaches minutes, hours and the date.
  const std::time_t t = static_cast<std::time_t>((unixSeconds + 1) & ~int64_t{1});
  std::tm tm{};
  // Earlier times become the first stamp the format has, 1980-01-01 00:00:00, and those past 2107
  // its last, 2107-12-31 23:59:58.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return {(0 << 9) | (1 << 5) | 1, 0};
  if (tm.tm_year > 207) return {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
  DosStamp s;
  // Seven bits of years since 1980, four of month and five of day: 1996-03-05 gives 16, 3 and 5,
  // or 0x2065. The time 14:30:10 gives 14, 30 and 5, or 0x73C5.
  s.Date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  s.Time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return s;
}

int64_t UnixSecondsOf(DosStamp stamp) {
  std::tm tm{};
  tm.tm_year = (stamp.Date >> 9) + 80;
  tm.tm_mon = ((stamp.Date >> 5) & 15) - 1;
  tm.tm_mday = stamp.Date & 31;
  tm.tm_hour = stamp.Time >> 11;
  tm.tm_min = (stamp.Time >> 5) & 63;
  tm.tm_sec = (stamp.Time & 31) * 2;
  // Lets mktime find out whether daylight saving time applied, as the stamp holds local time
  // without saying so.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace kavel::standin
