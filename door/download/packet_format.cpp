/*
 * Turns the caller's packet format into a writer object; any format but Blue Wave gets the QWK
 * writer.
 */
#include "door/download/packet_format.h"

#include "door/core/context.h"
#include "door/data/packet_format_file.h"
#include "door/download/bluewave_writer.h"
#include "door/download/qwk_writer.h"

namespace kavel {

std::unique_ptr<PacketWriter> NewPacketWriter(Context& ctx) {
  if (PacketFormatOf(ctx) == PacketFormat::BlueWave) return std::make_unique<BlueWaveWriter>(ctx);
  return std::make_unique<QwkWriter>(ctx);
}

std::string NextPacketName(Context& ctx) {
  // A temporary writer supplies the name; with PacketsBuilt at 0 it is asked for build 1.
  return NewPacketWriter(ctx)->ArchiveName(static_cast<uint16_t>(ctx.download.PacketsBuilt + 1));
}

}  // namespace kavel
