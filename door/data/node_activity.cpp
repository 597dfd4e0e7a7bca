// PID_FILE.BBS: what the caller is doing, for the host's node display.
#include "door/core/context.h"
#include "door/data/board_files.h"
#include "door/data/file_access.h"
#include "door/records/bytes.h"
#include "door/records/text_helpers.h"

namespace kavel {

namespace {
constexpr uint16_t PidRecordSize = 384;
constexpr uint16_t NodeActive = 2;
}  // namespace

void SetNodeActivity(Context& ctx, std::string_view text) {
  if (!ctx.session.Host.MultiNode) return;
  DataFile file;
  if (OpenData(ctx, file, PidRecordSize, "", KindPidFile, OpenExisting, OnFailure::Report) != 0) return;
  uint8_t record[PidRecordSize];
  const uint32_t node = ctx.session.Host.NodeNumber;
  // Only a node the host marks active is ours to describe.
  if (file.ReadRecord(node, record) == 0 && GetWord(record, 0) == NodeActive) {
    StoreField("KAVEL", record + 22, 14);
    StoreField(text, record + 36, 32);
    file.WriteRecord(node, record);
  }
  CloseData(ctx, file);
}

}  // namespace kavel
