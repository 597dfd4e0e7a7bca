// KAVEL.CTL and the per-user KAVELUSR files: record codecs, the caller's
// record at start-up and its later write-backs.
#include "door/data/control_file.h"

#include <cstring>
#include <ctime>
#include <utility>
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

SettingsDraft::SettingsDraft(SettingsDraft&& other) noexcept { *this = std::move(other); }

SettingsDraft& SettingsDraft::operator=(SettingsDraft&& other) noexcept {
  if (this == &other) return *this;
  Drop();
  ctx_ = other.ctx_;
  file_ = std::move(other.file_);
  fresh_ = std::exchange(other.fresh_, {});
  path_ = std::move(other.path_);
  records_ = std::move(other.records_);
  error_ = other.error_;
  return *this;
}

SettingsDraft::~SettingsDraft() { Drop(); }

void SettingsDraft::Drop() {
  if (file_.IsOpen()) CloseData(*ctx_, file_);
  if (!fresh_.empty()) (void)dos::DeleteFile(fresh_);
  fresh_.clear();
}

std::vector<uint8_t> SettingsRecords(const Context& ctx, const std::vector<uint16_t>& saved) {
  std::vector<uint8_t> records(ctx.conferences.Entries.size() * ConferenceSettingSize);
  size_t i = 0;
  for (const Conference& conf : ctx.conferences.Entries) {
    ConferenceSetting s;
    s.ConfNumber = conf.Number;
    s.SavedLastRead = saved.at(i);
    s.ScanMode = conf.ScanMode;
    EncodeConferenceSetting(s, records.data() + i * ConferenceSettingSize);
    ++i;
  }
  return records;
}

SettingsDraft DraftConferenceSettings(Context& ctx, const std::vector<uint16_t>& saved) {
  // Written beside the old file and put in its place only when complete,
  // so a kill or a full disk leaves the old settings or the new, never a
  // torn file that the next call would take for the caller's. The name
  // carries the node, so two runs never write the same one.
  SettingsDraft draft;
  draft.ctx_ = &ctx;
  draft.path_ = DataFilePath(ctx, "", KindUserSettings);
  draft.records_ = SettingsRecords(ctx, saved);
  const std::string fresh = ChangeExtension(draft.path_, ".N" + std::to_string(ctx.session.Host.NodeNumber));
  draft.error_ = OpenData(ctx, draft.file_, ConferenceSettingSize, fresh, KindPath, CreateNew);
  if (draft.error_.Failed()) return draft;
  draft.fresh_ = fresh;
  for (uint32_t i = 0; i * ConferenceSettingSize < draft.records_.size() && draft.error_.Ok(); ++i)
    draft.error_ = draft.file_.WriteRecord(i, draft.records_.data() + i * ConferenceSettingSize);
  if (draft.error_.Ok()) draft.error_ = draft.file_.Sync();
  if (draft.error_.Failed()) draft.Drop();
  return draft;
}

dos::Result PutDraftInPlace(Context& ctx, SettingsDraft& draft) {
  if (!draft.Ready()) {
    const dos::Result e = draft.error_.Failed() ? draft.error_ : dos::InvalidHandle;
    draft.Drop();
    return e;
  }
  // Replaced while the lock is held: a reader that finds the new file
  // waits until it is closed, as it would for a rewrite in place.
  const dos::Result e = dos::ReplaceFile(draft.fresh_, draft.path_);
  CloseData(ctx, draft.file_);
  if (e.Ok()) draft.fresh_.clear();
  draft.Drop();  // the error reported is the rename's
  return e;
}

dos::Result WriteConferenceSettings(Context& ctx) {
  std::vector<uint16_t> saved;
  saved.reserve(ctx.conferences.Entries.size());
  for (const Conference& conf : ctx.conferences.Entries) saved.push_back(conf.SavedLastRead);
  SettingsDraft draft = DraftConferenceSettings(ctx, saved);
  return PutDraftInPlace(ctx, draft);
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
