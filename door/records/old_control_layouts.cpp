/*
 * Reads two older control-file layouts into one common struct, and writes the later of them. Each
 * layout has its own field table over the same members, so code that uses the struct need not know
 * which file a record came from. The conference flags stay packed as stored, and TwoBitFlag picks
 * out one conference's mode. TELDO's last use is a text without a year, which TeldoLastUse turns
 * into a packed DOS stamp.
 */
#include "door/records/old_control_layouts.h"

#include "door/records/record_layout.h"

namespace kavel {

namespace {

using namespace layout;
using O = OldControlRecord;

constexpr auto TeldoFields = Fields<O>(
    Kept(0, 1),
    PString(1, 30, &O::UserName),
    PString(32, 10, &O::LastUseText),
    Byte(43, &O::PromptTimeout),
    Char(44, &O::Protocol),
    Char(45, &O::Archiver),
    Word(46, &O::TimesUsed),
    Word(48, &O::MaxPacketK),
    Word(50, &O::MaxPerConference),
    Word(52, &O::MaxPerPacket),
    Word(54, &O::KbDownloaded),
    Word(56, &O::MsgsUploaded),
    Word(58, &O::Bps),
    Dword(60, &O::LastDownload),
    Kept(64, 1),
    Byte(65, &O::AutoDownloadLogoff),
    Byte(66, &O::ListNewFiles),
    Byte(67, &O::NewBulletins),
    Byte(68, &O::NewsMode),
    Byte(69, &O::WelcomeGoodbye),
    Byte(70, &O::ZeroPacket),
    Byte(71, &O::SendOwnReplies),
    Kept(72, 20),
    Bytes(92, TeldoFlagBytes, &O::Flags));
static_assert(FillsRecord(TeldoFields, TeldoRecordSize));

// Nothing precedes the name here, and the last use is a binary stamp instead of text, so nearly
// every offset differs from TELDO's.
constexpr auto Revision6Fields = Fields<O>(
    PString(0, 30, &O::UserName),
    Dword(31, &O::LastUsed),
    Byte(35, &O::PromptTimeout),
    Char(36, &O::Protocol),
    Char(37, &O::Archiver),
    Word(38, &O::TimesUsed),
    Word(40, &O::MaxPacketK),
    Word(42, &O::MaxPerConference),
    Word(44, &O::MaxPerPacket),
    Word(46, &O::KbDownloaded),
    Word(48, &O::MsgsUploaded),
    Word(50, &O::Bps),
    Dword(52, &O::LastDownload),
    Byte(56, &O::InDoor),
    Byte(57, &O::AutoDownloadLogoff),
    Byte(58, &O::ListNewFiles),
    Byte(59, &O::NewBulletins),
    Byte(60, &O::NewsMode),
    Byte(61, &O::WelcomeGoodbye),
    Byte(62, &O::ZeroPacket),
    Byte(63, &O::SendOwnReplies),
    Word(64, &O::JoinOffset),
    Bytes(66, Revision6FlagBytes, &O::Flags));
static_assert(FillsRecord(Revision6Fields, Revision6RecordSize));

}  // namespace

// LastUsed and InDoor are not in this table, so a reused struct keeps their earlier values.
void DecodeTeldoRecord(const uint8_t* p, OldControlRecord& r) {
  DecodeFields(TeldoFields, p, r);
  r.JoinOffset = 50;  // TELDO has no joining offset
}

void DecodeRevision6Record(const uint8_t* p, OldControlRecord& r) {
  DecodeFields(Revision6Fields, p, r);
}

void EncodeRevision6Record(const OldControlRecord& r, uint8_t* p) {
  EncodeFields(Revision6Fields, r, p);
}

// Conference 6 uses byte 1, bits 4 and 5: 0x10 there gives 2, and 0x20 gives 1. There is no bounds
// check; `conference` must be below four times the area's bytes, 512 for TELDO and 768 for
// Revision 6.
uint8_t TwoBitFlag(const uint8_t* area, unsigned conference) {
  const uint8_t byte = area[conference / 4];
  const unsigned k = conference % 4;
  return static_cast<uint8_t>(2 * ((byte >> (2 * k)) & 1) + ((byte >> (2 * k + 1)) & 1));
}

namespace {

// A two-digit field read as a decimal number; what is not a number is 0.
int TextField(std::string_view text, size_t from) {
  int v = 0;
  bool digits = false;
  for (size_t i = from; i < from + 2 && i < text.size(); ++i) {
    char c = text[i];
    // Only leading blanks pass: " 7" gives 7, but "7 " gives 0.
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    digits = true;
  }
  return v;
}

}  // namespace

uint32_t TeldoLastUse(std::string_view text, time_t now) {
  // There is no separator between day and hour, so the hour starts at 5, right behind the day.
  const int month = TextField(text, 0), day = TextField(text, 3), hour = TextField(text, 5),
            minute = TextField(text, 8);
  struct tm present;
  localtime_r(&now, &present);
  int year = present.tm_year + 1900;
  // These sums only order two moments within a year. A weight of 32 per month is enough, as no day
  // exceeds 31.
  const long given = ((month * 32L + day) * 24 + hour) * 60 + minute;
  const long current = (((present.tm_mon + 1) * 32L + present.tm_mday) * 24 + present.tm_hour) * 60 +
                       present.tm_min;
  // "12-2014:30" read on 5 January 1996 lies ahead of that day, so it is taken as 1995 and gives
  // 0x1F9473C0.
  if (given > current) --year;
  // DOS stamps count years from 1980; an earlier year would make the shifted value negative.
  if (year < 1980) year = 1980;
  // The masks keep an out-of-range number, such as month 99, from spilling into the neighbouring
  // bits.
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((month & 15) << 5) | (day & 31));
  const uint32_t time = static_cast<uint32_t>(((hour & 31) << 11) | ((minute & 63) << 5));
  return (date << 16) | time;
}

}  // namespace kavel
