/*
 * Joins directories and names into paths, and finds host files by testing such paths in a fixed
 * order.
 */
#include "door/data/file_paths.h"

#include "door/core/context.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"

namespace kavel {

std::string InDirectory(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  char last = dir.back();
  // The first character picks the form: "/srv/bbs" gets "/", "C:\BBS" gets "\", while "C:" gets
  // nothing and stays relative to that drive's current directory.
  std::string_view sep = (last == '\\' || last == '/' || last == ':') ? "" : dir[0] == '/' ? "/" : "\\";
  std::string path(dir);
  path += sep;
  path += name;
  return path;
}

std::string FindHostFile(Context& ctx, std::string_view name) {
  auto in = [&](const std::string& dir) -> std::string {
    // Without this an unset directory would give the bare name, and the current directory would be
    // tested again.
    if (dir.empty()) return {};
    std::string path = InDirectory(dir, name);
    return dos::FileExists(path, ctx.fileNames) ? path : std::string();
  };
  if (dos::FileExists(name, ctx.fileNames)) return dos::FullPath(name);
  const Session& s = ctx.session;
  std::string hit = in(s.HostDir);
  // Most boards keep their texts in the host directory: it is asked once.
  if (hit.empty() && UpperText(s.Host.TextDir) != UpperText(s.HostDir)) hit = in(s.Host.TextDir);
  return hit;
}

std::string PacketFilePath(const Context& ctx, std::string_view name) {
  return InDirectory(ctx.session.WorkDir, name);
}

}  // namespace kavel
