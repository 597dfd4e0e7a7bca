#include "door/data/work_dir.h"

#include <vector>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "platform/dos.h"

namespace kavel {

void CleanWorkDir(Context& ctx) {
  // The reply file of an upload cut short lives in the work directory.
  if (ctx.replies.File.IsOpen()) CloseData(ctx, ctx.replies.File);
  const std::string& dir = ctx.session.WorkDir;
  if (dir.empty()) return;
  std::vector<dos::DirEntry> files;
  if (dos::FindFiles(dir + "\\*.*", files) != 0) return;
  for (const auto& f : files) (void)dos::DeleteFile(dir + "\\" + f.Name);  // what stays is cleaned next time
}

}  // namespace kavel
