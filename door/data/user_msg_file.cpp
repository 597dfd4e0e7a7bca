#include "door/data/user_msg_file.h"

#include <vector>

#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/message_base.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// Creates what is missing of the pair under the lock of USER_MSG.CTL: a
// node that lost the race finds the files written and keeps them, and no
// node sees USER_MSG.CTL without its index once it holds that lock.
void CreateCallerFiles(Context& ctx, const Conference& conf) {
  DataFile ctl;
  OpenDataOrFail(ctx, ctl, UserMsgRecordSize, conf.Directory, KindUserMsgCtl, OpenOrCreate);
  DataFileCloser ctlCloser(ctx, ctl);
  if (ctl.Size() != 0) return;
  LogLine(ctx, "Creating [" + ctl.Path + "]");
  uint8_t zero[UserMsgRecordSize] = {};
  IoErrorFatal(ctx, ctl.WriteRecord(0, zero), ctl.Path);

  DataFile idx;
  OpenDataOrFail(ctx, idx, IndexRecordSize, conf.Directory, KindUserMsgIdx, OpenOrCreate);
  DataFileCloser idxCloser(ctx, idx);
  if (idx.Size() != 0) return;
  LogLine(ctx, "Creating [" + idx.Path + "]");
  std::vector<uint8_t> slots(size_t{NewIndexRecords} * IndexRecordSize, 0);
  IoErrorFatal(ctx, idx.WriteAt(0, slots.data(), slots.size()), idx.Path);
}

// The index of an existing USER_MSG.CTL. Missing only while another node
// is creating the pair: its lock is waited for, then the open is retried.
void OpenIndex(Context& ctx, const Conference& conf, DataFile& ctl, DataFile& idx) {
  dos::Result r = OpenData(ctx, idx, IndexRecordSize, conf.Directory, KindUserMsgIdx, OpenExisting);
  if (r == dos::FileNotFound) {
    LockForUpdate(ctx, ctl);
    r = OpenData(ctx, idx, IndexRecordSize, conf.Directory, KindUserMsgIdx, OpenExisting);
  }
  if (r.Failed()) {
    CloseData(ctx, ctl);
    IoErrorFatal(ctx, r, DataFilePath(ctx, conf.Directory, KindUserMsgIdx));
  }
}

}  // namespace

dos::Result OpenCallerFiles(Context& ctx, const Conference& conf, DataFile& ctl, DataFile& idx) {
  dos::Result r = OpenData(ctx, ctl, UserMsgRecordSize, conf.Directory, KindUserMsgCtl, OpenExisting);
  if (r == dos::FileNotFound) {
    CreateCallerFiles(ctx, conf);
    r = OpenData(ctx, ctl, UserMsgRecordSize, conf.Directory, KindUserMsgCtl, OpenExisting);
  }
  if (r.Failed()) return r;
  OpenIndex(ctx, conf, ctl, idx);
  return dos::Ok;
}

void OpenCallerFilesForUpdate(Context& ctx, const Conference& conf, DataFile& ctl,
                              DataFile& idx) {
  OpenDataOrFail(ctx, ctl, UserMsgRecordSize, conf.Directory, KindUserMsgCtl, OpenExisting);
  LockForUpdate(ctx, ctl);
  dos::Result r = OpenData(ctx, idx, IndexRecordSize, conf.Directory, KindUserMsgIdx, OpenExisting);
  if (r.Failed()) {
    CloseData(ctx, ctl);
    IoErrorFatal(ctx, r, DataFilePath(ctx, conf.Directory, KindUserMsgIdx));
  }
}

bool ReadUserMsgEntry(const DataFile& ctl, uint16_t record, UserMsgEntry& entry) {
  uint8_t raw[UserMsgRecordSize];
  if (ctl.ReadRecord(record, raw).Failed()) return false;
  DecodeUserMsgEntry(raw, entry);
  return true;
}

IndexHit LookupCaller(Context& ctx, const DataFile& ctl, const DataFile& idx, uint16_t userNumber,
                      uint32_t userStamp, UserMsgEntry* verified) {
  return LookupIndex(ctx, idx, userNumber, [&](uint16_t record) {
    UserMsgEntry entry;
    if (!ReadUserMsgEntry(ctl, record, entry) || entry.UserStamp != userStamp) return false;
    if (verified) *verified = entry;  // the first verified slot ends the look-up
    return true;
  });
}

}  // namespace kavel
