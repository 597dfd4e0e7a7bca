#include "door/data/packet_format_file.h"

#include <vector>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"

namespace kavel {

std::string PacketFormatPath(const Context& ctx) {
  return ChangeExtension(DataFilePath(ctx, "", KindUserSettings), ".FMT");
}

void LoadPacketFormat(Context& ctx) {
  Session& s = ctx.session;
  s.CallerFormat = PacketFormat::Qwk;
  const std::string path = PacketFormatPath(ctx);
  if (!dos::FileExists(path)) return;
  std::vector<std::string> lines;
  if (!ReadTextLines(ctx, path, lines)) {
    LogLine(ctx, "Cannot read [" + path + "] -- QWK packets used");
    return;
  }
  const std::string word = lines.empty() ? std::string() : TrimLeft(TrimRight(lines.front()));
  if (std::optional<PacketFormat> format = PacketFormatOfWord(word)) {
    s.CallerFormat = *format;
    return;
  }
  LogLine(ctx, "Unknown packet format [" + word.substr(0, 20) + "] in [" + path + "] -- QWK packets used");
}

PacketFormat PacketFormatOf(const Context& ctx) {
  return ctx.session.ForcedFormat.value_or(ctx.session.CallerFormat);
}

PacketFormat CallerPacketFormat(const Context& ctx) { return ctx.session.CallerFormat; }

void SetPacketFormat(Context& ctx, PacketFormat format) {
  if (format == ctx.session.CallerFormat) return;
  // Written whole beside the old file and put in its place, so that a kill
  // leaves the old choice or the new one. The node in the name keeps two
  // runs of the same caller apart.
  const std::string path = PacketFormatPath(ctx);
  const std::string fresh = ChangeExtension(path, ".F" + std::to_string(ctx.session.Host.NodeNumber));
  TextFile file;
  dos::Result e = OpenText(ctx, file, fresh, TextCreate);
  if (e.Ok()) {
    e = file.WriteLine(PacketFormatWord(format));
    if (e.Ok()) e = file.Flush();
    CloseText(ctx, file);
    if (e.Ok()) e = dos::ReplaceFile(fresh, path);
    if (e.Failed()) (void)dos::DeleteFile(fresh);  // the error reported is the write's
  }
  IoErrorFatal(ctx, e, path);
  ctx.session.CallerFormat = format;
}

}  // namespace kavel
