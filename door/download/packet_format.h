// Which packet format a download writes: the one place a new format is
// chosen.
#pragma once

#include <memory>

#include "door/download/packet_writer.h"

namespace kavel {

struct Context;

std::unique_ptr<PacketWriter> NewPacketWriter(Context& ctx);

}  // namespace kavel
