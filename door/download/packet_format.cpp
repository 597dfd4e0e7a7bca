#include "door/download/packet_format.h"

#include "door/download/qwk_writer.h"

namespace kavel {

std::unique_ptr<PacketWriter> NewPacketWriter(Context& ctx) { return std::make_unique<QwkWriter>(ctx); }

}  // namespace kavel
