// PID_FILE.BBS: what the caller is doing, for the host's node display.
#include "door/data/node_activity.h"

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/records/pid_file_record.h"

namespace kavel {

void SetNodeActivity(Context& ctx, std::string_view text) {
  if (!ctx.session.Host.MultiNode) return;
  DataFile file;
  if (OpenData(ctx, file, PidFileRecordSize, "", KindPidFile, OpenExisting).Failed())
    return;
  uint8_t record[PidFileRecordSize];
  const uint32_t node = ctx.session.Host.NodeNumber;
  PidFileRecord pid;
  // Only a node the host marks active is ours to describe.
  if (file.ReadRecord(node, record).Ok()) {
    DecodePidFileRecord(record, pid);
    if (pid.Status == NodeActive) {
      pid.Program = "KAVEL";
      pid.Activity = std::string(text);
      EncodePidFileRecord(pid, record);
      (void)file.WriteRecord(node, record);  // the host's node display only: not worth a failure
    }
  }
  CloseData(ctx, file);
}

}  // namespace kavel
