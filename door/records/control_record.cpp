#include "door/records/control_record.h"

#include <cstring>

#include "door/records/bytes.h"

namespace kavel {

namespace {

constexpr size_t NameLength = 30;

bool Flag(const uint8_t* p, size_t off) { return p[off] != 0; }
void PutFlag(uint8_t* p, size_t off, bool on) { p[off] = on ? 1 : 0; }

}  // namespace

void DecodeControlRecord(const uint8_t* p, ControlRecord& r) {
  r.UserName = GetPString(p, 0, NameLength);
  r.InDoor = p[31];
  r.LastUsed = GetDword(p, 32);
  r.TimesUsed = GetLong(p, 36);
  r.PromptTimeout = p[40];
  r.Protocol = static_cast<char>(p[41]);
  r.Archiver = static_cast<char>(p[42]);
  r.MaxPacketK = GetWord(p, 44);
  r.MaxPerConference = GetWord(p, 46);
  r.MaxPerPacket = GetWord(p, 48);
  r.KbDownloaded = GetLong(p, 50);
  r.MsgsUploaded = GetLong(p, 54);
  r.Bps = GetLong(p, 58);
  r.LastDownload = GetDword(p, 62);
  r.AutoDownload = Flag(p, 66);
  r.ListNewFiles = Flag(p, 67);
  r.NewBulletins = Flag(p, 68);
  r.NewsMode = p[69];
  r.SendWelcome = Flag(p, 70);
  r.SendGoodbye = Flag(p, 71);
  r.SendNdx = Flag(p, 72);
  r.JoinedOnlyDat = Flag(p, 73);
  r.AutoLogoff = Flag(p, 74);
  r.ZeroPacket = Flag(p, 75);
  r.SendOwnReplies = Flag(p, 76);
  r.HiddenHeaders = Flag(p, 77);
  r.JoinOffset = GetWord(p, 78);
  r.DoorVersion = p[80];
}

void EncodeControlRecord(const ControlRecord& r, uint8_t* p) {
  std::memset(p, 0, ControlRecordSize);
  PutPString(p, 0, NameLength, r.UserName);
  p[31] = r.InDoor;
  PutDword(p, 32, r.LastUsed);
  PutLong(p, 36, r.TimesUsed);
  p[40] = r.PromptTimeout;
  p[41] = static_cast<uint8_t>(r.Protocol);
  p[42] = static_cast<uint8_t>(r.Archiver);
  PutWord(p, 44, r.MaxPacketK);
  PutWord(p, 46, r.MaxPerConference);
  PutWord(p, 48, r.MaxPerPacket);
  PutLong(p, 50, r.KbDownloaded);
  PutLong(p, 54, r.MsgsUploaded);
  PutLong(p, 58, r.Bps);
  PutDword(p, 62, r.LastDownload);
  PutFlag(p, 66, r.AutoDownload);
  PutFlag(p, 67, r.ListNewFiles);
  PutFlag(p, 68, r.NewBulletins);
  p[69] = r.NewsMode;
  PutFlag(p, 70, r.SendWelcome);
  PutFlag(p, 71, r.SendGoodbye);
  PutFlag(p, 72, r.SendNdx);
  PutFlag(p, 73, r.JoinedOnlyDat);
  PutFlag(p, 74, r.AutoLogoff);
  PutFlag(p, 75, r.ZeroPacket);
  PutFlag(p, 76, r.SendOwnReplies);
  PutFlag(p, 77, r.HiddenHeaders);
  PutWord(p, 78, r.JoinOffset);
  p[80] = r.DoorVersion;
}

ControlRecord NewControlRecord(std::string_view callerKey, uint32_t now) {
  ControlRecord r;  // the member initialisers are the new-user defaults
  r.UserName = std::string(callerKey.substr(0, NameLength));
  r.InDoor = 1;
  r.LastUsed = now;
  r.TimesUsed = 0;
  r.LastDownload = now;
  return r;
}

ControlRecord ControlHeaderRecord(uint32_t now) {
  uint8_t zero[ControlRecordSize] = {};
  ControlRecord r;
  DecodeControlRecord(zero, r);
  r.UserName = std::string(RevisionText);
  r.LastUsed = now;
  r.DoorVersion = CurrentDoorVersion;
  return r;
}

void DecodeConferenceSetting(const uint8_t* p, ConferenceSetting& s) {
  s.ConfNumber = GetWord(p, 0);
  s.SavedLastRead = GetWord(p, 2);
  s.ScanMode = p[4];
}

void EncodeConferenceSetting(const ConferenceSetting& s, uint8_t* p) {
  std::memset(p, 0, ConferenceSettingSize);
  PutWord(p, 0, s.ConfNumber);
  PutWord(p, 2, s.SavedLastRead);
  p[4] = s.ScanMode;
}

}  // namespace kavel
