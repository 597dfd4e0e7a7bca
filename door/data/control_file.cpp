// KAVEL.CTL and the per-user KAVELUSR files: record codecs, the caller's
// record at start-up and its later write-backs.
#include "door/data/control_file.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/file_access.h"
#include "door/data/message_base.h"
#include "door/records/bytes.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t NameLength = 30;

uint32_t Now() { return dos::PackStamp(std::time(nullptr)); }

}  // namespace

CallerLookup FindOrCreateCaller(Context& ctx) {
  // Held by this function until it returns it: a fatal error on the way
  // closes it, which releases the lock.
  DataFile file;
  OpenDataOrFail(ctx, file, ControlRecordSize, "", KindControl, OpenOrCreate);
  uint8_t buf[ControlRecordSize];
  const uint32_t now = Now();

  if (file.Size() == 0) {
    EncodeControlRecord(ControlHeaderRecord(now), buf);
    IoErrorFatal(ctx, file.WriteRecord(0, buf), file.Path);
  }

  IoErrorFatal(ctx, file.ReadRecord(0, buf), file.Path);
  ControlRecord header;
  DecodeControlRecord(buf, header);
  if (header.UserName != RevisionText)
    FatalError(ctx, "KAVEL.CTL found [" + header.UserName.substr(0, 10) + "] expected [" +
                        std::string(RevisionName) + "]");

  // Whole records only: a torn last record from a crash is overwritten by
  // the next append instead of shifting every later record.
  const uint32_t count = file.RecordCount();
  uint32_t found = 0;
  ControlRecord record;
  for (uint32_t i = 1; i < count && found == 0; ++i) {
    IoErrorFatal(ctx, file.ReadRecord(i, buf), file.Path);
    DecodeControlRecord(buf, record);
    if (record.UserName == ctx.session.CallerKey) found = i;
  }

  CallerStatus status;
  if (found == 0) {
    status = CallerCreated;
    record = NewControlRecord(ctx.session.CallerKey, now);
    found = count;
    EncodeControlRecord(record, buf);
    IoErrorFatal(ctx, file.WriteRecord(found, buf), file.Path);
  } else {
    status = record.DoorVersion < CurrentDoorVersion ? CallerUpgraded : CallerFound;
  }

  ctx.control = record;
  ctx.board.ControlRecordNumber = found;
  ctx.control.InDoor = 1;
  ctx.control.DoorVersion = CurrentDoorVersion;
  ctx.control.TimesUsed += 1;
  ctx.control.Bps = static_cast<int32_t>(ctx.session.ConnectSpeed);
  ctx.control.LastUsed = now;
  return CallerLookup{status, HeldControlFile(std::move(file))};
}

void FinishCallerRecord(Context& ctx, HeldControlFile& held) {
  DataFile& file = held.file_;
  if (!file.IsOpen()) return;
  uint8_t buf[ControlRecordSize];
  EncodeControlRecord(ctx.control, buf);
  dos::Result e = file.WriteRecord(ctx.board.ControlRecordNumber, buf);
  std::string path = file.Path;
  CloseData(ctx, file);
  IoErrorFatal(ctx, e, path);
}

void WriteCallerRecord(Context& ctx) {
  // Record 0 is the header: never write a caller over it.
  if (ctx.board.ControlRecordNumber == 0) return;
  DataFile file;
  std::string path = DataFilePath(ctx, "", KindControl);
  if (OpenData(ctx, file, ControlRecordSize, path, KindPath, OpenExisting).Failed()) return;
  uint8_t buf[ControlRecordSize];
  EncodeControlRecord(ctx.control, buf);
  (void)file.WriteRecord(ctx.board.ControlRecordNumber, buf);  // best effort, as the open above
  CloseData(ctx, file);
}

void ReadAllRecords(Context& ctx,
                    const std::function<void(const ControlRecord&, uint32_t)>& visit) {
  DataFile file;
  std::string path = DataFilePath(ctx, "", KindControl);
  OpenDataOrFail(ctx, file, ControlRecordSize, path, KindPath, OpenExisting);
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
  if (dos::MakeDir(path).Failed()) FatalError(ctx, "Cannot create directory [" + path + "]");
}

void LoadConferenceSettings(Context& ctx) {
  RemoveStaleSettingsCopies(ctx);
  DataFile file;
  if (OpenData(ctx, file, ConferenceSettingSize, "", KindUserSettings, OpenExisting).Failed())
    return;
  DataFileCloser closer(ctx, file);
  const uint32_t count = file.RecordCount();
  uint8_t buf[ConferenceSettingSize];
  for (uint32_t i = 0; i < count; ++i) {
    if (file.ReadRecord(i, buf).Failed()) break;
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

dos::Result WriteConferenceSettings(Context& ctx) {
  // Written beside the old file and put in its place only when complete,
  // so a kill or a full disk leaves the old settings or the new, never a
  // torn file that the next call would take for the caller's. The name
  // carries the node, so two runs never write the same one.
  const std::string path = DataFilePath(ctx, "", KindUserSettings);
  const std::string fresh = ChangeExtension(path, ".N" + std::to_string(ctx.session.Host.NodeNumber));
  DataFile file;
  dos::Result e = OpenData(ctx, file, ConferenceSettingSize, fresh, KindPath, CreateNew);
  if (e.Failed()) return e;
  uint8_t buf[ConferenceSettingSize];
  uint32_t i = 0;
  for (const Conference& conf : ctx.conferences.Entries) {
    ConferenceSetting s;
    s.ConfNumber = conf.Number;
    s.SavedLastRead = conf.SavedLastRead;
    s.ScanMode = conf.ScanMode;
    EncodeConferenceSetting(s, buf);
    e = file.WriteRecord(i++, buf);
    if (e.Failed()) break;
  }
  if (e.Ok()) e = file.Sync();
  // Replaced while the lock is held: a reader that finds the new file
  // waits until it is closed, as it would for a rewrite in place.
  if (e.Ok()) e = dos::ReplaceFile(fresh, path);
  CloseData(ctx, file);
  if (e.Failed()) (void)dos::DeleteFile(fresh);  // the error reported is the write's
  return e;
}

void SaveConferenceSettings(Context& ctx) {
  IoErrorFatal(ctx, WriteConferenceSettings(ctx), DataFilePath(ctx, "", KindUserSettings));
}

void RemoveStaleSettingsCopies(Context& ctx) {
  // A run killed while it wrote the caller's settings leaves its copy
  // beside them. One older than this run belongs to no run still going.
  const std::string path = DataFilePath(ctx, "", KindUserSettings);
  std::vector<dos::DirEntry> found;
  if (dos::FindFiles(ChangeExtension(path, ".N*"), found).Failed()) return;
  const std::string dir = path.substr(0, path.rfind('\\') + 1);
  for (const dos::DirEntry& e : found) {
    if (e.Modified < ctx.session.RunStarted) (void)dos::DeleteFile(dir + e.Name);
  }
}

}  // namespace kavel
