#include "door/data/joins.h"

#include <vector>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/file_access.h"
#include "door/data/message_base.h"
#include "door/data/user_msg_file.h"
#include "door/records/join_record.h"

namespace kavel {

namespace {


void Report(Context& ctx, const std::string& what, const Conference& conf) {
  const ColourTable& c = ctx.session.Colours;
  ShowText(ctx, c.ColourText + what + c.ColourValue + ConferenceTitle(conf) + "\r\n");
  LogLine(ctx, what + ConferenceTitle(conf));
}

// The record a join takes: the caller's own record when they left the
// conference before and it is still free (else their old removed slot, met
// first on the probe path, would hide the new one), otherwise the first
// free record after record 0, otherwise a new one at the end. A reused
// record's former owner loses their removed slot.
uint16_t ChooseRecord(Context& ctx, DataFile& ctl, DataFile& idx, const IndexHit& own) {
  uint32_t count = ctl.RecordCount();
  if (count == 0) {
    // Record 0 is never a caller's: an index slot pointing to 0 is unused.
    uint8_t zero[UserMsgRecordSize] = {};
    IoErrorFatal(ctx, ctl.WriteRecord(0, zero), ctl.Path);
    count = 1;
  }
  uint32_t chosen = count;
  UserMsgEntry entry;
  if (own.Result == ProbeResult::Removed && ReadUserMsgEntry(ctl, own.Entry.Record, entry) &&
      entry.Free != 0) {
    chosen = own.Entry.Record;
  } else {
    for (uint32_t i = 1; i < count; ++i) {
      uint8_t raw[UserMsgRecordSize];
      IoErrorFatal(ctx, ctl.ReadRecord(i, raw), ctl.Path);
      DecodeUserMsgEntry(raw, entry);
      if (entry.Free != 0) {
        chosen = i;
        break;
      }
    }
  }
  if (chosen < count) {
    RetireIndexEntry(ctx, idx, entry.UserNumber, [&](uint16_t record) {
      UserMsgEntry former;
      return ReadUserMsgEntry(ctl, record, former) && former.UserStamp == entry.UserStamp;
    });
  }
  return static_cast<uint16_t>(chosen);
}

}  // namespace

dos::Result FindCallerPointer(Context& ctx, Conference& conf) {
  DataFile ctl, idx;
  dos::Result r = OpenCallerFiles(ctx, conf, ctl, idx);
  if (r.Failed()) return r;
  DataFileCloser ctlCloser(ctx, ctl), idxCloser(ctx, idx);
  UserMsgEntry entry;
  IndexHit hit = LookupCaller(ctx, ctl, idx, ctx.hostUser.UserNumber, ctx.hostUser.UserStamp, &entry);
  if (hit.Result != ProbeResult::Found) return dos::Ok;
  conf.UserMsgRecord = hit.Entry.Record;
  if (entry.Pending != 0) {
    conf.State = JoinPending;
  } else {
    conf.State = Joined;
    ++ctx.conferences.JoinedCount;
  }
  conf.NewLastRead = entry.LastRead;
  ClampPointer(conf);
  conf.LastRead = conf.NewLastRead;
  return dos::Ok;
}

bool JoinConference(Context& ctx, Conference& conf) {
  if (conf.State != NotJoined) {
    RedLine(ctx, "SORRY: You are already joined to conference " + ConferenceTitle(conf));
    return false;
  }
  const uint16_t userNumber = ctx.hostUser.UserNumber;
  const uint32_t userStamp = ctx.hostUser.UserStamp;
  uint16_t record = 0;
  {
    // The lock of USER_MSG.CTL is held from the look-up to the index entry,
    // so two nodes joining at once cannot take the same record.
    DataFile ctl, idx;
    OpenCallerFilesForUpdate(ctx, conf, ctl, idx);
    DataFileCloser ctlCloser(ctx, ctl), idxCloser(ctx, idx);
    IndexHit own = LookupCaller(ctx, ctl, idx, userNumber, userStamp);
    if (own.Result == ProbeResult::Found) return false;

    const bool pending = (conf.Flags & FlagNeedsApproval) != 0 && !ctx.board.IsSysop;
    if (pending) {
      conf.State = JoinPending;
    } else {
      conf.State = Joined;
      ++ctx.conferences.JoinedCount;
    }

    record = ChooseRecord(ctx, ctl, idx, own);

    const uint16_t offset = ctx.control.JoinOffset;
    conf.NewLastRead = conf.High >= offset ? static_cast<uint16_t>(conf.High - offset) : 0;
    ClampPointer(conf);
    conf.LastRead = conf.SavedLastRead = conf.NewLastRead;
    conf.ScanMode = 3;
    SaveConferenceSettings(ctx);

    UserMsgEntry entry;
    entry.LastRead = conf.LastRead;
    entry.UserStamp = userStamp;
    entry.UserNumber = userNumber;
    entry.Pending = pending ? 1 : 0;
    uint8_t raw[UserMsgRecordSize] = {};  // written afresh
    EncodeUserMsgEntry(entry, raw);
    IoErrorFatal(ctx, ctl.WriteRecord(record, raw), ctl.Path);

    // Record 0 of the index is no slot: its word in the place of a slot's
    // Key holds the highest record number.
    uint8_t header[IndexRecordSize];
    IoErrorFatal(ctx, idx.ReadRecord(0, header), idx.Path);
    IndexSlot head;
    DecodeIndexSlot(header, head);
    head.Key = static_cast<uint16_t>(ctl.RecordCount() - 1);
    EncodeIndexSlot(head, header);
    IoErrorFatal(ctx, idx.WriteRecord(0, header), idx.Path);

    InsertIndex(ctx, idx, userNumber, record);  // a full index leaves no entry
    conf.UserMsgRecord = record;
  }
  if (ctx.session.HostFileDatabase) AddJoinRecord(ctx, conf);
  Report(ctx, "Joined conference ", conf);
  return true;
}

void AddJoinRecord(Context& ctx, const Conference& conf) {
  if (conf.Group.empty()) return;
  DataFile joins;
  if (OpenData(ctx, joins, JoinRecordSize, conf.Group, KindJoins, OpenOrCreate).Failed()) return;
  DataFileCloser closer(ctx, joins);
  const uint32_t stamp = ctx.hostUser.UserStamp;
  const uint32_t count = joins.RecordCount();
  uint32_t target = count;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t raw[JoinRecordSize];
    if (joins.ReadRecord(i, raw).Failed()) return;
    JoinRecord join;
    DecodeJoinRecord(raw, join);
    if (join.JoinStamp == stamp) return;  // listed already
    if (join.JoinStamp == 0 && target == count) target = i;
  }
  uint8_t raw[JoinRecordSize];
  EncodeJoinRecord({stamp, ctx.hostUser.UserNumber}, raw);
  (void)joins.WriteRecord(target, raw);  // errors of the JOINS file are ignored
}

bool UnjoinConference(Context& ctx, Conference& conf) {
  if (conf.State == NotJoined) {
    RedLine(ctx, "SORRY: You are not joined to conference " + ConferenceTitle(conf));
    return false;
  }
  if (conf.Number == ctx.conferences.MailConference ||
      conf.Number == ctx.conferences.SysopConference) {
    RedLine(ctx, "SORRY: You are not authorised to unjoin conference " + ConferenceTitle(conf));
    return false;
  }
  {
    DataFile ctl, idx;
    OpenCallerFilesForUpdate(ctx, conf, ctl, idx);
    DataFileCloser ctlCloser(ctx, ctl), idxCloser(ctx, idx);
    const uint16_t userNumber = ctx.hostUser.UserNumber;
    const uint32_t userStamp = ctx.hostUser.UserStamp;
    const uint16_t record = RemoveIndexEntry(ctx, idx, userNumber, [&](uint16_t r) {
      UserMsgEntry entry;
      return ReadUserMsgEntry(ctl, r, entry) && entry.UserStamp == userStamp;
    });
    if (record == 0) return false;

    // A join still waiting for approval was never counted.
    if (conf.State == Joined && ctx.conferences.JoinedCount > 0) --ctx.conferences.JoinedCount;
    conf.State = NotJoined;
    uint8_t raw[UserMsgRecordSize];
    IoErrorFatal(ctx, ctl.ReadRecord(record, raw), ctl.Path);
    UserMsgEntry entry;
    DecodeUserMsgEntry(raw, entry);
    entry.Free = 1;
    EncodeUserMsgEntry(entry, raw);
    IoErrorFatal(ctx, ctl.WriteRecord(record, raw), ctl.Path);
  }
  SaveConferenceSettings(ctx);
  Report(ctx, "Unjoined conference ", conf);
  return true;
}

bool WriteHostPointer(Context& ctx, const Conference& conf) {
  DataFile ctl;
  OpenDataOrFail(ctx, ctl, UserMsgRecordSize, conf.Directory, KindUserMsgCtl, OpenExisting);
  DataFileCloser closer(ctx, ctl);
  uint8_t raw[UserMsgRecordSize];
  IoErrorFatal(ctx, ctl.ReadRecord(conf.UserMsgRecord, raw), ctl.Path);
  // After an unjoin another node may have given the record to someone
  // else: their pointer is not ours to move.
  UserMsgEntry entry;
  DecodeUserMsgEntry(raw, entry);
  if (conf.UserMsgRecord == 0 || entry.Free != 0 || entry.UserStamp != ctx.hostUser.UserStamp)
    return false;
  entry.LastRead = conf.LastRead;
  EncodeUserMsgEntry(entry, raw);
  IoErrorFatal(ctx, ctl.WriteRecord(conf.UserMsgRecord, raw), ctl.Path);
  return true;
}

std::string PointerNotWritten(Context& ctx, const Conference& conf) {
  const std::string what = "Last read pointer for conference " + ConferenceTitle(conf) + " not saved";
  LogLine(ctx, what + " in [" + DataFilePath(ctx, conf.Directory, KindUserMsgCtl) + "]");
  return "WARNING: " + what;
}

namespace {

std::vector<uint16_t> PointersNow(const Context& ctx) {
  std::vector<uint16_t> now;
  now.reserve(ctx.conferences.Entries.size());
  for (const Conference& conf : ctx.conferences.Entries) now.push_back(conf.LastRead);
  return now;
}

}  // namespace

SettingsDraft DraftSavedPointers(Context& ctx) { return DraftConferenceSettings(ctx, PointersNow(ctx)); }

dos::Result CommitPointers(Context& ctx, bool save) { return CommitPointers(ctx, save, nullptr); }

dos::Result CommitPointers(Context& ctx, bool save, SettingsDraft* drafted) {
  const ColourTable& c = ctx.session.Colours;
  ShowText(ctx, "\r\n" + c.ColourText + "Saving last read pointers..." + c.ColourReset);
  auto& entries = ctx.conferences.Entries;
  if (save) {
    // The copy that R)ecover returns to is written before any pointer
    // moves: a kill or a full disk in between leaves the pointers as they
    // were, never moved without it.
    std::vector<uint16_t> saved = PointersNow(ctx);
    SettingsDraft draft;
    if (drafted && drafted->Ready() && drafted->Records() == SettingsRecords(ctx, saved)) {
      draft = std::move(*drafted);
    } else {
      if (drafted) *drafted = SettingsDraft{};  // its file goes before a new one takes its name
      draft = DraftConferenceSettings(ctx, saved);
    }
    if (dos::Result e = PutDraftInPlace(ctx, draft); e.Failed()) {
      ShowText(ctx, "\r\n");
      return e;
    }
    for (size_t i = 0; i < entries.size(); ++i) entries[i].SavedLastRead = saved[i];
  }
  std::vector<const Conference*> unwritten;
  for (Conference& conf : entries) {
    if (conf.NewLastRead != conf.LastRead) {
      conf.LastRead = conf.NewLastRead;
      if (!WriteHostPointer(ctx, conf)) unwritten.push_back(&conf);
    }
  }
  ShowText(ctx, "\r\n");
  for (const Conference* conf : unwritten) RedLine(ctx, PointerNotWritten(ctx, *conf));
  return dos::Ok;
}

}  // namespace kavel
