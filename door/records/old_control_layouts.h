// The two control-file layouts older than KAVEL.CTL "Revision 7": the
// earlier TELDO door's TELDO.CTL ("revision5", 220 bytes) and door release
// 1.0's KAVEL.CTL ("Revision 6", 258 bytes). Both keep the conferences'
// scan modes as two-bit flags.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

inline constexpr uint16_t TeldoRecordSize = 220;
inline constexpr uint16_t Revision6RecordSize = 258;
inline constexpr std::string_view TeldoRevision = "revision5";
inline constexpr std::string_view Revision6Text{"Revision 6\x1A", 11};
inline constexpr size_t TeldoFlagBytes = 128, Revision6FlagBytes = 192;

// The fields both layouts share, by meaning.
struct OldControlRecord {
  std::string UserName;
  std::string LastUseText;  // TELDO only: "MM-DDHH:MM", no year
  uint32_t LastUsed = 0;    // release 1.0 only
  uint8_t PromptTimeout = 0;
  char Protocol = 0, Archiver = 0;
  uint16_t TimesUsed = 0, MaxPacketK = 0, MaxPerConference = 0, MaxPerPacket = 0;
  uint16_t KbDownloaded = 0, MsgsUploaded = 0, Bps = 0;
  uint32_t LastDownload = 0;
  uint8_t InDoor = 0;       // release 1.0 only
  uint8_t AutoDownloadLogoff = 0, ListNewFiles = 0, NewBulletins = 0, NewsMode = 0,
          WelcomeGoodbye = 0, ZeroPacket = 0, SendOwnReplies = 0;
  uint16_t JoinOffset = 50;  // release 1.0 only
  std::vector<uint8_t> Flags;  // the two-bit conference flags as stored
};

void DecodeTeldoRecord(const uint8_t* p, OldControlRecord& r);
void DecodeRevision6Record(const uint8_t* p, OldControlRecord& r);
// Flags shorter than release 1.0's area are written padded with zeros.
void EncodeRevision6Record(const OldControlRecord& r, uint8_t* p);

// Scan mode (0 .. 3) of conference n in a two-bit flag area: byte n div 4,
// bits 2k (weight 2) and 2k + 1 (weight 1), k = n mod 4.
uint8_t TwoBitFlag(const uint8_t* area, unsigned conference);

// TELDO's last-use text as a stamp: the year is the present one, or the
// one before when the date would lie after `now`.
uint32_t TeldoLastUse(std::string_view text, time_t now);

}  // namespace kavel
