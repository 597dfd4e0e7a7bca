/*
 * Deletes the files of a directory from a complete list taken beforehand, so that no deletion can
 * disturb a running search.
 */
#include "door/data/work_dir.h"

#include <vector>

#include "door/core/context.h"
#include "platform/dos.h"

namespace kavel {

void CleanWorkDir(Context& ctx) {
  const std::string& dir = ctx.session.WorkDir;
  if (dir.empty()) return;
  std::vector<dos::DirEntry> files;
  if (dos::FindFiles(dir + "\\*.*", files).Failed()) return;
  for (const auto& f : files) (void)dos::DeleteFile(dir + "\\" + f.Name);  // what stays is cleaned next time
}

}  // namespace kavel
