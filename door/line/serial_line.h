// The operating-system side of the caller's line, below the driver
// interface of serial_port.h: what DOS_COM<n> names, the tty settings, and
// the non-blocking moves of bytes between the line and the driver's rings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/core/external_state.h"
#include "door/line/port_result.h"

namespace kavel {

// A DOS_COM<n> value taken apart. Device: Path is the tty; Descriptor:
// ReadFd (and WriteFd, "fd:<R>,<W>"; the same otherwise); Stdio: 0 and 1.
// Telnet: "telnet:" stood in front of a descriptor or stdio form.
struct LineSpec {
  LineKind Kind = LineKind::None;  // None: the value is malformed
  std::string Path;
  int ReadFd = -1, WriteFd = -1;
  bool Telnet = false;
};
LineSpec ParseLineName(std::string_view value);

// Opens or takes over the line of `line` into `ext` (descriptors, kind
// flags, tty raw mode with the host's speed and format kept). Returns
// PortOpened, PortNotResponding when the line is not there, PortProgramError
// when it cannot be set up; on a failure CarrierLost is set when the line
// has been hung up.
[[nodiscard]] PortResult AttachLine(ExternalState& ext, const LineSpec& line);
// Applies a speed and, when dataBits is not 0, the character format.
void ApplyLineFormat(ExternalState& ext, uint32_t speed, int dataBits, int stopBits, char parity);
// Gives the line back: the host's tty settings restored (HUPCL stays off
// so DTR stays up), DTR dropped or the socket shut down on hang-up, and
// a device the door opened closed.
void DetachLine(ExternalState& ext, bool hangUp);

// A tty line set raw as an open port has it, for the door's own moves of
// its bytes while the port is closed (the relay of a telnet line): returns
// the settings it had, empty when it is no tty or cannot be set.
// RestoreLineSettings puts them back (HUPCL stays off).
std::string HoldLineRaw(int fd);
void RestoreLineSettings(int fd, const std::string& saved);

// One move between a descriptor of the line and memory, without blocking:
// the number of bytes moved, 0 when none can move now, -1 when the other
// side is gone.
long SendToLine(int fd, bool socket, const char* data, size_t n);
long ReceiveFromLine(int fd, bool socket, char* data, size_t n);
// The other side has gone: the carrier is lost and queued output dropped.
void NoteLineHangup(ExternalState& ext);

// Moves queued bytes to the line and waiting bytes from it, as far as
// that goes without blocking; notes a hang-up seen on the way.
void PumpTransmit(ExternalState& ext);
void PumpReceive(ExternalState& ext);
// Bytes the kernel still holds for the line in each direction.
size_t KernelInputCount(const ExternalState& ext);
size_t KernelOutputCount(const ExternalState& ext);
// Drops what the kernel still holds for output (a tty only).
void FlushKernelOutput(const ExternalState& ext);
// False once the other side is gone (DCD low on a serial port with modem
// lines; hang-up or close on a pseudo-terminal, socket or pipe).
bool ProbeCarrier(ExternalState& ext);
// Waits up to `ms` for the line to take output.
void WaitWritable(const ExternalState& ext, int ms);

}  // namespace kavel
