// The caller's host user record: found at start-up, written back at the
// end of a download or upload.
#include "door/data/host_users.h"

#include <cstring>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/data/message_base.h"
#include "door/records/bytes.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"

namespace kavel {

bool GetHostUser(Context& ctx, std::string_view key) {
  DataFile users, index;
  OpenDataOrFail(ctx, users, HostUserSize, "", KindUserCtl, OpenExisting);
  DataFileCloser closeUsers(ctx, users);
  OpenDataOrFail(ctx, index, IndexSlotSize, "", KindUserIdx, OpenExisting);
  DataFileCloser closeIndex(ctx, index);
  uint32_t record = 0;
  if (!LookUpHostUser(index, users, UpperText(key), ctx.hostUser, record)) return false;
  ctx.board.HostUserRecord = record;
  ctx.board.HostUserPath = users.Path;
  return true;
}

void PutHostUser(Context& ctx) {
  // Without a found caller there is no record of ours to write.
  if (ctx.board.HostUserPath.empty()) return;
  DataFile users;
  OpenDataOrFail(ctx, users, HostUserSize, ctx.board.HostUserPath, KindPath, OpenExisting);
  DataFileCloser closeUsers(ctx, users);
  uint8_t buf[HostUserSize];
  EncodeHostUser(ctx.hostUser, buf);
  IoErrorFatal(ctx, users.WriteRecord(ctx.board.HostUserRecord, buf), users.Path);
}

}  // namespace kavel
