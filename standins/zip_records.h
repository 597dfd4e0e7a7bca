// The records of a PKZIP 2.x archive: a local header before each member's
// data, a central directory entry for each member and the end record
// behind them. All are little-endian, with no ZIP64 and no extra fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavel::standin {

constexpr uint32_t ZipLocalSignature = 0x04034b50;
constexpr uint32_t ZipCentralSignature = 0x02014b50;
constexpr uint32_t ZipEndSignature = 0x06054b50;
constexpr size_t ZipLocalHeaderSize = 30;
constexpr size_t ZipCentralHeaderSize = 46;
constexpr size_t ZipEndRecordSize = 22;

constexpr uint16_t ZipStored = 0;
constexpr uint16_t ZipDeflated = 8;
// Version 2.0, and "made by" MS-DOS in the high byte (0).
constexpr uint16_t ZipVersion20 = 20;
// General-purpose flag bit 3: sizes and CRC follow the data instead.
constexpr uint16_t ZipDataDescriptorFlag = 0x0008;
// The most a field without ZIP64 holds: sizes and offsets, entries.
constexpr uint64_t ZipMostBytes = 0xFFFFFFFFu;
constexpr size_t ZipMostEntries = 0xFFFF;

struct ZipLocalHeader {
  uint16_t VersionNeeded = ZipVersion20;
  uint16_t Flags = 0;
  uint16_t Method = ZipStored;
  uint16_t Time = 0, Date = 0;
  uint32_t Crc = 0, PackedSize = 0, Size = 0;
  uint16_t NameLength = 0, ExtraLength = 0;
};

struct ZipCentralHeader {
  uint16_t VersionMadeBy = ZipVersion20;
  uint16_t VersionNeeded = ZipVersion20;
  uint16_t Flags = 0;
  uint16_t Method = ZipStored;
  uint16_t Time = 0, Date = 0;
  uint32_t Crc = 0, PackedSize = 0, Size = 0;
  uint16_t NameLength = 0, ExtraLength = 0, CommentLength = 0, DiskStart = 0, InternalAttributes = 0;
  uint32_t ExternalAttributes = 0, LocalOffset = 0;
};

struct ZipEndRecord {
  uint16_t Disk = 0, CentralDisk = 0, DiskEntries = 0, Entries = 0;
  uint32_t CentralSize = 0, CentralOffset = 0;
  uint16_t CommentLength = 0;
};

// A member as the archive lists it. DataOffset is where its packed bytes
// begin, behind the local header and name.
struct ZipMember {
  std::string Name;
  uint16_t VersionNeeded = ZipVersion20;
  uint16_t Flags = 0;
  uint16_t Method = ZipStored;
  uint16_t Time = 0, Date = 0;
  uint32_t Crc = 0, PackedSize = 0, Size = 0;
  uint32_t ExternalAttributes = 0;
  uint64_t LocalOffset = 0;
  uint64_t DataOffset = 0;
};

// The local header and name of a member, and its central directory entry.
std::string ZipLocalBytes(const ZipMember& m);
std::string ZipCentralBytes(const ZipMember& m);
// The end record of `entries` members whose directory of `size` bytes
// begins at `offset`.
std::string ZipEndBytes(uint16_t entries, uint32_t size, uint32_t offset);

// The members of an archive held in `data`, in the order of its central
// directory, each checked against its local header. False when it is not
// a single-disk archive without ZIP64 or is damaged.
bool ReadZipDirectory(const uint8_t* data, size_t size, std::vector<ZipMember>& members);

// DOS date and time of a file stamp, in local time, rounded up to an even
// second as the format holds it (1980 to 2107); and back.
struct DosStamp {
  uint16_t Date = 0, Time = 0;
};
DosStamp DosStampOf(int64_t unixSeconds);
int64_t UnixSecondsOf(DosStamp stamp);

}  // namespace kavel::standin
