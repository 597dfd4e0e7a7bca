// The caller's line: a tty (serial port or pseudo-terminal), an inherited
// descriptor (socket or tty) or the door's standard input and output, as
// DOS_COM<n> names it. Keeps the interface of the DOS UART driver.
#pragma once

#include <cstdint>
#include <string>

#include "door/line/port_result.h"
#include "door/line/serial_line.h"

namespace kavel {

struct Context;

// What a COM port of the host is on this machine: the line DOS_COM<port>
// names (a device, an inherited descriptor or standard input and output,
// with telnet or without), or the default device when it is unset.
struct PortLine {
  int Port = 1;
  std::string Name;
  bool NameIsDefault = true;  // DOS_COM<port> is not set
  LineSpec Form;  // what the name makes of it
};
PortLine DescribePortLine(int port);

// How an open went: the driver's result and, for a failure, the line and
// the system's reason, for the sysop.
struct [[nodiscard]] PortOpening {
  PortResult Result = PortOpened;
  std::string Reason;
};

void PortInit(Context& ctx);
// Opens `line` as its port. PortErrorText gives the driver message of a
// result, used in "Cannot open [COMn] ...". After a failed open,
// ExternalState::CarrierLost tells that the line was found hung up (the
// device gone, or a tty whose other side has closed) rather than broken.
PortOpening PortOpenLine(Context& ctx, const PortLine& line, uint32_t speed, int dataBits, int stopBits,
                         char parity);
// The same for the line DOS_COM<port> names now, when only the result
// matters (the port taken back after a program).
[[nodiscard]] PortResult PortOpen(Context& ctx, int port, uint32_t speed, int dataBits, int stopBits,
                                  char parity);
std::string PortErrorText(int code);
void PortClose(Context& ctx, bool hangUp);
bool PortCarrier(Context& ctx);
size_t PortReceivedCount(Context& ctx);
size_t PortTransmitCount(Context& ctx);
bool PortReadByte(Context& ctx, uint8_t& byte);
// Reads and drops every byte waiting on the line; returns how many.
size_t PortDiscardReceived(Context& ctx);
bool PortWriteByte(Context& ctx, uint8_t byte);
void PortFlushTransmit(Context& ctx);

// The fixed I/O base address of COM1-4 (0 for another number), for the
// transfer programs' command lines.
uint16_t PortBaseAddress(int port);
// What DOS_COM<port> names: its value, or "/dev/ttyS<port-1>" without it.
std::string PortLineName(int port);
// True when DOS_COM<port> is unset and the default device is used.
bool PortLineIsDefault(int port);
// True when the line of that port is the door's standard input and output,
// so nothing may be drawn on standard output.
bool PortIsStdio(int port);

}  // namespace kavel
