// The telnet side of a `telnet:` line: the door's offers at the first
// open, its output escaped on the way out, the caller's bytes read into
// keys with the answers sent back. serial_line.h's pumps come here for
// such a line.
#pragma once

#include <cstddef>

#include "door/core/external_state.h"

namespace kavel {

// Queues and sends the door's offers, once per call.
void StartTelnet(ExternalState& ext);
void PumpTelnetTransmit(ExternalState& ext);
void PumpTelnetReceive(ExternalState& ext);
// Escaped bytes and answers not on the line yet.
size_t TelnetOutputPending(const ExternalState& ext);

}  // namespace kavel
