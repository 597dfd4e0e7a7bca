// KAVEL.CNF, the door's configuration file.
#pragma once

namespace kavel {

struct Context;

// Reads KAVEL.CNF from HostDir, else DataDir; without it the defaults stay.
// Conference lines and the caller's SP line go into the conference table,
// IR lines into the serial port table.
void ReadDoorConfig(Context& ctx);

}  // namespace kavel
