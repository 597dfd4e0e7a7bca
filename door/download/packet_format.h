// Which packet format a download writes: the one place a new format is
// chosen.
#pragma once

#include <memory>
#include <string>

#include "door/download/packet_writer.h"

namespace kavel {

struct Context;

// The caller's format (PacketFormatOf): QWK or Blue Wave.
std::unique_ptr<PacketWriter> NewPacketWriter(Context& ctx);
// The archive the next build of the call writes.
std::string NextPacketName(Context& ctx);

}  // namespace kavel
