// KAVEL.CTL and the per-user KAVELUSR files: record codecs, the caller's
// record at start-up and its later write-backs.
#include "door/data/control_file.h"

#include <cstring>
#include <ctime>

#include "door/data/bytes.h"
#include "door/data/file_access.h"
#include "door/data/message_base.h"
#include "door/data/text_helpers.h"
#include "door/startup/context.h"
#include "door/terminal/fatal_error.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t NameLength = 30;

uint32_t Now() { return dos::PackStamp(std::time(nullptr)); }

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

void FindOrCreateCaller(Context& ctx) {
  DataFile& file = ctx.board.ControlFile;
  OpenData(ctx, file, ControlRecordSize, "", KindControl, OpenOrCreate, true);
  // A fatal error releases the lock before the run ends.
  auto check = [&](uint16_t e) {
    if (e == 0) return;
    std::string path = file.Path;
    CloseData(ctx, file);
    IoErrorFatal(ctx, e, path);
  };
  uint8_t buf[ControlRecordSize];
  const uint32_t now = Now();

  if (file.Size() == 0) {
    EncodeControlRecord(ControlHeaderRecord(now), buf);
    check(file.WriteRecord(0, buf));
  }

  check(file.ReadRecord(0, buf));
  ControlRecord header;
  DecodeControlRecord(buf, header);
  if (header.UserName != RevisionText) {
    CloseData(ctx, file);
    FatalError(ctx, "KAVEL.CTL found [" + header.UserName.substr(0, 10) + "] expected [" +
                        std::string(RevisionName) + "]");
    return;
  }

  // Whole records only: a torn last record from a crash is overwritten by
  // the next append instead of shifting every later record.
  const uint32_t count = file.RecordCount();
  uint32_t found = 0;
  ControlRecord record;
  for (uint32_t i = 1; i < count && found == 0; ++i) {
    check(file.ReadRecord(i, buf));
    DecodeControlRecord(buf, record);
    if (record.UserName == ctx.session.CallerKey) found = i;
  }

  if (found == 0) {
    ctx.board.NewUser = CallerCreated;
    record = NewControlRecord(ctx.session.CallerKey, now);
    found = count;
    EncodeControlRecord(record, buf);
    check(file.WriteRecord(found, buf));
  } else {
    ctx.board.NewUser = record.DoorVersion < CurrentDoorVersion ? CallerUpgraded : CallerFound;
  }

  ctx.control = record;
  ctx.board.ControlRecordNumber = found;
  ctx.control.InDoor = 1;
  ctx.control.DoorVersion = CurrentDoorVersion;
  ctx.control.TimesUsed += 1;
  ctx.control.Bps = static_cast<int32_t>(ctx.session.ConnectSpeed);
  ctx.control.LastUsed = now;
}

void FinishCallerRecord(Context& ctx) {
  DataFile& file = ctx.board.ControlFile;
  if (!file.IsOpen()) return;
  uint8_t buf[ControlRecordSize];
  EncodeControlRecord(ctx.control, buf);
  uint16_t e = file.WriteRecord(ctx.board.ControlRecordNumber, buf);
  std::string path = file.Path;
  CloseData(ctx, file);
  IoErrorFatal(ctx, e, path);
}

void WriteCallerRecord(Context& ctx) {
  // Record 0 is the header: never write a caller over it.
  if (ctx.board.ControlRecordNumber == 0) return;
  DataFile file;
  std::string path = DataFilePath(ctx, "", KindControl);
  if (OpenData(ctx, file, ControlRecordSize, path, KindPath, OpenExisting, false) != 0) return;
  uint8_t buf[ControlRecordSize];
  EncodeControlRecord(ctx.control, buf);
  file.WriteRecord(ctx.board.ControlRecordNumber, buf);
  CloseData(ctx, file);
}

void ReadAllRecords(Context& ctx,
                    const std::function<void(const ControlRecord&, uint32_t)>& visit) {
  DataFile file;
  std::string path = DataFilePath(ctx, "", KindControl);
  OpenData(ctx, file, ControlRecordSize, path, KindPath, OpenExisting, true);
  DataFileCloser closer(ctx, file);
  const uint32_t count = file.RecordCount();
  uint8_t buf[ControlRecordSize];
  for (uint32_t i = 1; i < count; ++i) {
    IoErrorFatal(ctx, file.ReadRecord(i, buf), file.Path);
    ControlRecord record;
    DecodeControlRecord(buf, record);
    visit(record, i);
  }
}

void MakeUserSettingsDir(Context& ctx) {
  std::string path = ctx.session.Host.DataDir + "\\KAVELUSR";
  if (dos::DirectoryExists(path)) return;
  if (dos::MakeDir(path) != 0) FatalError(ctx, "Cannot create directory [" + path + "]");
}

void LoadConferenceSettings(Context& ctx) {
  DataFile file;
  if (OpenData(ctx, file, ConferenceSettingSize, "", KindUserSettings, OpenExisting, false) != 0)
    return;
  DataFileCloser closer(ctx, file);
  const uint32_t count = file.RecordCount();
  uint8_t buf[ConferenceSettingSize];
  for (uint32_t i = 0; i < count; ++i) {
    if (file.ReadRecord(i, buf) != 0) break;
    ConferenceSetting s;
    DecodeConferenceSetting(buf, s);
    // A scan mode the door has no meaning for keeps the conference's own.
    if (s.ScanMode > 3) continue;
    if (Conference* conf = FindConference(ctx, s.ConfNumber)) {
      conf->ScanMode = s.ScanMode;
      conf->SavedLastRead = s.SavedLastRead;
    }
  }
}

void SaveConferenceSettings(Context& ctx) {
  DataFile file;
  OpenData(ctx, file, ConferenceSettingSize, "", KindUserSettings, CreateNew, true);
  DataFileCloser closer(ctx, file);
  uint8_t buf[ConferenceSettingSize];
  uint32_t i = 0;
  for (const Conference& conf : ctx.conferences.Entries) {
    ConferenceSetting s;
    s.ConfNumber = conf.Number;
    s.SavedLastRead = conf.SavedLastRead;
    s.ScanMode = conf.ScanMode;
    EncodeConferenceSetting(s, buf);
    IoErrorFatal(ctx, file.WriteRecord(i++, buf), file.Path);
  }
}

}  // namespace kavel
