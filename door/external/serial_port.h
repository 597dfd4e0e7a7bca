// The caller's line: a tty (serial port or pseudo-terminal), an inherited
// descriptor (socket or tty) or the door's standard input and output, as
// DOS_COM<n> names it. Keeps the interface of the DOS UART driver.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

struct Context;

void PortInit(Context& ctx);
// Result codes of the driver's table (0 success); PortErrorText gives the
// driver message used in "Cannot open [COMn] ...".
int PortOpen(Context& ctx, int port, uint32_t speed, int dataBits, int stopBits, char parity);
std::string PortErrorText(int code);
void PortClose(Context& ctx, bool hangUp);
bool PortCarrier(Context& ctx);
size_t PortReceivedCount(Context& ctx);
size_t PortTransmitCount(Context& ctx);
bool PortReadByte(Context& ctx, uint8_t& byte);
bool PortWriteByte(Context& ctx, uint8_t byte);
void PortFlushTransmit(Context& ctx);

}  // namespace kavel
