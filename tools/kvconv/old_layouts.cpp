/*
 * Unpacks two older control-record layouts, by fixed byte offsets, into one OldControlRecord, so
 * that code behind it need not know which layout a record came from. Two helpers read what the
 * records hold in packed or text form: TwoBitFlag a conference flag, TeldoLastUse a date without a
 * year.
 */
#include "tools/kvconv/old_layouts.h"

#include "door/records/bytes.h"

namespace kavel {

void DecodeTeldoRecord(const uint8_t* p, OldControlRecord& r) {
  r.UserName = GetPString(p, 1, 30);
  r.LastUseText = GetPString(p, 32, 10);
  r.PromptTimeout = p[43];
  r.Protocol = static_cast<char>(p[44]);
  r.Archiver = static_cast<char>(p[45]);
  r.TimesUsed = GetWord(p, 46);
  r.MaxPacketK = GetWord(p, 48);
  r.MaxPerConference = GetWord(p, 50);
  r.MaxPerPacket = GetWord(p, 52);
  r.KbDownloaded = GetWord(p, 54);
  r.MsgsUploaded = GetWord(p, 56);
  r.Bps = GetWord(p, 58);
  r.LastDownload = GetDword(p, 60);
  r.AutoDownloadLogoff = p[65];
  r.ListNewFiles = p[66];
  r.NewBulletins = p[67];
  r.NewsMode = p[68];
  r.WelcomeGoodbye = p[69];
  r.ZeroPacket = p[70];
  r.SendOwnReplies = p[71];
  r.JoinOffset = 50;
  // Points into p instead of copying, so the buffer must outlive r and must not be reused while
  // the flags are read.
  r.Flags = p + TeldoFlagOffset;
  r.FlagBytes = TeldoFlagBytes;
}

void DecodeRevision6Record(const uint8_t* p, OldControlRecord& r) {
  r.UserName = GetPString(p, 0, 30);
  r.LastUsed = GetDword(p, 31);
  r.PromptTimeout = p[35];
  r.Protocol = static_cast<char>(p[36]);
  r.Archiver = static_cast<char>(p[37]);
  r.TimesUsed = GetWord(p, 38);
  r.MaxPacketK = GetWord(p, 40);
  r.MaxPerConference = GetWord(p, 42);
  r.MaxPerPacket = GetWord(p, 44);
  r.KbDownloaded = GetWord(p, 46);
  r.MsgsUploaded = GetWord(p, 48);
  r.Bps = GetWord(p, 50);
  r.LastDownload = GetDword(p, 52);
  r.AutoDownloadLogoff = p[57];
  r.ListNewFiles = p[58];
  r.NewBulletins = p[59];
  r.NewsMode = p[60];
  r.WelcomeGoodbye = p[61];
  r.ZeroPacket = p[62];
  r.SendOwnReplies = p[63];
  r.JoinOffset = GetWord(p, 64);
  r.Flags = p + Revision6FlagOffset;
  r.FlagBytes = Revision6FlagBytes;
}

uint8_t TwoBitFlag(const uint8_t* area, unsigned conference) {
  const uint8_t byte = area[conference / 4];
  const unsigned k = conference % 4;
  // The lower bit of the pair counts 2, the upper one 1. Conference 5 uses bits 2 and 3 of byte 1:
  // 0x04 there gives 2, 0x08 gives 1.
  return static_cast<uint8_t>(2 * ((byte >> (2 * k)) & 1) + ((byte >> (2 * k + 1)) & 1));
}

namespace {

// A two-digit field read as a decimal number; what is not a number is 0.
int TextField(std::string_view text, size_t from) {
  int v = 0;
  bool digits = false;
  for (size_t i = from; i < from + 2 && i < text.size(); ++i) {
    char c = text[i];
    // " 7" reads as 7, while a blank after a digit makes the field 0.
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    digits = true;
  }
  return v;
}

}  // namespace

uint32_t TeldoLastUse(std::string_view text, time_t now) {
  const int month = TextField(text, 0), day = TextField(text, 3), hour = TextField(text, 5),
            minute = TextField(text, 8);
  struct tm present;
  localtime_r(&now, &present);
  int year = present.tm_year + 1900;
  const long given = ((month * 32L + day) * 24 + hour) * 60 + minute;
  const long current = (((present.tm_mon + 1) * 32L + present.tm_mday) * 24 + present.tm_hour) * 60 +
                       present.tm_min;
  // The text has no year, so a moment later than now in this year belongs to last year. On 1 March
  // 2024, "12/3123:50" gives 2023.
  if (given > current) --year;
  if (year < 1980) year = 1980;
  // Packed as a DOS date and time with seconds 0: 31 December 2023 is 43 << 9 | 12 << 5 | 31 =
  // 22431.
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((month & 15) << 5) | (day & 31));
  const uint32_t time = static_cast<uint32_t>(((hour & 31) << 11) | ((minute & 63) << 5));
  return (date << 16) | time;
}

}  // namespace kavel
