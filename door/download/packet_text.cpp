/*
 * Writes the given lines in order to a newly opened text file and closes it.
 */
#include "door/download/packet_text.h"

#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/download/messages_dat.h"

namespace kavel {

void WritePacketText(Context& ctx, std::string_view name, const std::vector<std::string>& lines) {
  TextFile out;
  OpenTextOrFail(ctx, out, PacketFilePath(ctx, name), TextCreate);
  for (const std::string& line : lines) IoErrorFatal(ctx, out.WriteLine(line), out.Path);
  // Flushing before the close lets a failed write of buffered lines reach IoErrorFatal.
  IoErrorFatal(ctx, out.Flush(), out.Path);
  CloseText(ctx, out);
}

}  // namespace kavel
