// The door's control file KAVEL.CTL: one 96-byte record per door user
// (record 0 holds the revision), and the caller's per-conference settings
// file KAVELUSR\<stamp>.CTL of 8-byte entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

inline constexpr uint16_t ControlRecordSize = 96;
inline constexpr uint16_t ConferenceSettingSize = 8;
inline constexpr uint8_t CurrentDoorVersion = 19;
// UserName of record 0: "Revision 7" and a Ctrl-Z.
inline constexpr std::string_view RevisionText{"Revision 7\x1A", 11};
inline constexpr std::string_view RevisionName{"Revision 7"};

// The fields in file order; their offsets are in the table of
// control_record.cpp.
struct ControlRecord {
  std::string UserName;          // at most 30 characters
  uint8_t InDoor = 0;
  uint32_t LastUsed = 0;         // packed DOS stamp
  int32_t TimesUsed = 0;
  uint8_t PromptTimeout = 15;
  char Protocol = 'Z';
  char Archiver = 'Z';
  uint16_t MaxPacketK = 512;
  uint16_t MaxPerConference = 100;
  uint16_t MaxPerPacket = 500;
  int32_t KbDownloaded = 0;
  int32_t MsgsUploaded = 0;
  int32_t Bps = 2400;
  uint32_t LastDownload = 0;
  bool AutoDownload = true;
  bool ListNewFiles = true;
  bool NewBulletins = true;
  uint8_t NewsMode = 1;
  bool SendWelcome = true;
  bool SendGoodbye = true;
  bool SendNdx = true;
  bool JoinedOnlyDat = false;
  bool AutoLogoff = true;
  bool ZeroPacket = false;
  bool SendOwnReplies = false;
  bool HiddenHeaders = false;
  uint16_t JoinOffset = 50;
  uint8_t DoorVersion = CurrentDoorVersion;
};

// Bytes the record does not define (past the name, reserved) are written 0.
void DecodeControlRecord(const uint8_t* p, ControlRecord& record);
void EncodeControlRecord(const ControlRecord& record, uint8_t* p);

// A new user's record: the defaults, TimesUsed 0, LastUsed and
// LastDownload `now`.
ControlRecord NewControlRecord(std::string_view callerKey, uint32_t now);
// Record 0 of a new file: all zero but the revision text, LastUsed `now`
// and DoorVersion.
ControlRecord ControlHeaderRecord(uint32_t now);

struct ConferenceSetting {
  uint16_t ConfNumber = 0;
  uint16_t SavedLastRead = 0;
  uint8_t ScanMode = 3;
};
void DecodeConferenceSetting(const uint8_t* p, ConferenceSetting& setting);
void EncodeConferenceSetting(const ConferenceSetting& setting, uint8_t* p);

}  // namespace kavel
