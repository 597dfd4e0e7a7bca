#include "door/external/stale_transfer_list.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/external/transfer_programs.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr std::string_view FileLineWords = " 3 0 0 ";

// The work directory a list's file line names; empty for a torn list.
std::string ListedWorkDir(const std::vector<std::string>& lines) {
  if (lines.size() < 2) return {};
  const size_t words = lines[1].find(FileLineWords);
  if (words == std::string::npos) return {};
  const std::string path = lines[1].substr(words + FileLineWords.size());
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : UpperText(path.substr(0, slash));
}

}  // namespace

void RemoveStaleTransferList(Context& ctx) {
  const std::string path = TransferListPath(ctx);
  std::vector<dos::DirEntry> found;
  if (dos::FindFiles(path, found).Failed() || found.empty()) return;
  if (found.front().Modified >= ctx.session.RunStarted) return;
  std::vector<std::string> lines;
  (void)ReadTextLines(ctx, path, lines);  // an unreadable list names no node
  const std::string listed = ListedWorkDir(lines);
  if (!listed.empty() && listed != UpperText(ctx.session.WorkDir)) return;
  (void)dos::DeleteFile(path);  // gone already is as good
}

}  // namespace kavel
