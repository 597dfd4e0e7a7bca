#include "door/line/serial_port.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <new>

#include "door/core/context.h"
#include "door/line/serial_line.h"
#include "door/line/telnet_line.h"

namespace kavel {

namespace {

using Clock = std::chrono::steady_clock;

// SIGHUP stays blocked and is collected here: a hang-up of the line (or of
// the terminal the door was started from) is a carrier loss, noticed at the
// next poll rather than killing the door mid-write.
bool TakePendingHangupSignal() {
  sigset_t pending;
  if (sigpending(&pending) != 0 || !sigismember(&pending, SIGHUP)) return false;
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGHUP);
  timespec zero{0, 0};
  sigtimedwait(&only, nullptr, &zero);
  return true;
}

bool ValidParity(char p) { return p == '0' || p == '1' || p == 'E' || p == 'N' || p == 'O'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void FreeQueues(ExternalState& ext) {
  ext.Receive = ByteQueue{};
  ext.Transmit = ByteQueue{};
}

}  // namespace

void PortInit(Context& ctx) {
  ExternalState& ext = ctx.external;
  if (ext.PortIsOpen) PortClose(ctx, false);
  ext.PortInitDone = true;
  ext.PortIsOpen = false;
  ext.PortNumber = 0;
  ext.Line = LineKind::None;
  ext.PortStatus = 0;
  ext.CarrierLost = false;
  ext.LineIsTelnet = false;
  ext.Telnet = TelnetState{};
  ext.ReceiveSize = ext.TransmitSize = 512;
  FreeQueues(ext);
  // A write to a line the caller has left must fail with EPIPE, not end
  // the door.
  signal(SIGPIPE, SIG_IGN);
  sigset_t hup;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  sigprocmask(SIG_BLOCK, &hup, nullptr);
}

PortOpening PortOpenLine(Context& ctx, const PortLine& line, uint32_t speed, int dataBits, int stopBits,
                         char parity) {
  ExternalState& ext = ctx.external;
  if (line.Port < 1 || line.Port > 4) return {PortBadNumber, {}};
  if (ext.PortIsOpen) PortClose(ctx, false);
  if (speed != 0 && (speed < 50 || speed > 115200)) return {PortBadSpeed, {}};
  if (dataBits != 0 && (dataBits < 5 || dataBits > 8)) return {PortBadDataBits, {}};
  if (stopBits != 1 && stopBits != 2) return {PortBadStopBits, {}};
  parity = Upper(parity);
  if (!ValidParity(parity)) return {PortBadParity, {}};
  if (ext.ReceiveSize < 2 || ext.ReceiveSize >= 32768 || ext.TransmitSize < 2 ||
      ext.TransmitSize >= 32768)
    return {PortBadBufferSize, {}};

  try {
    ext.Receive = ByteQueue{std::string(ext.ReceiveSize, '\0')};
    ext.Transmit = ByteQueue{std::string(ext.TransmitSize, '\0')};
  } catch (const std::bad_alloc&) {
    FreeQueues(ext);
    return {PortNoBufferSpace, {}};
  }
  ext.CarrierLost = false;
  errno = 0;
  PortResult r = AttachLine(ext, line.Form);
  if (r != PortOpened) {
    PortOpening failed{r, line.Name + (errno != 0 ? ": " + std::string(std::strerror(errno)) : "")};
    FreeQueues(ext);
    ext.Line = LineKind::None;
    return failed;
  }
  ApplyLineFormat(ext, speed, dataBits, stopBits, parity);
  ext.LineName = line.Name;
  ext.PortNumber = line.Port;
  ext.PortIsOpen = true;
  return {PortOpened, {}};
}

PortResult PortOpen(Context& ctx, int port, uint32_t speed, int dataBits, int stopBits, char parity) {
  return PortOpenLine(ctx, DescribePortLine(port), speed, dataBits, stopBits, parity).Result;
}

std::string PortErrorText(int code) {
  switch (code) {
    case PortBadNumber: return "Invalid port number";
    case PortBadBufferSize: return "Invalid buffer size";
    case PortNoBufferSpace: return "Insufficient buffer space";
    case PortNotResponding: return "UART not responding";
    case PortProgramError: return "Program error";
    default: return "";
  }
}

void PortClose(Context& ctx, bool hangUp) {
  ExternalState& ext = ctx.external;
  if (!ext.PortIsOpen) return;
  // Let queued text go out first; give up after a second in which the
  // queue did not shrink (CTS held low, a peer that does not read). What a
  // socket or pipe has taken is delivered anyway; a tty could lose what it
  // holds when DTR drops, so its kernel queue counts too.
  auto pending = [&ext] {
    PumpTransmit(ext);
    if (ext.CarrierLost) return size_t{0};
    return ext.Transmit.Count() + TelnetOutputPending(ext) + (ext.LineIsTty ? KernelOutputCount(ext) : 0);
  };
  size_t last = pending();
  auto lastMove = Clock::now();
  while (last > 0) {
    WaitWritable(ext, 1);
    size_t now = pending();
    if (now < last) {
      lastMove = Clock::now();
    } else if (now > 0 && Clock::now() - lastMove >= std::chrono::milliseconds(1000)) {
      ext.PortStatus |= PortStatusTimeout;
      break;
    }
    last = now;
  }
  DetachLine(ext, hangUp);
  FreeQueues(ext);
  ext.PortIsOpen = false;
}

bool PortCarrier(Context& ctx) {
  ExternalState& ext = ctx.external;
  if (!ext.PortIsOpen) return false;
  if (TakePendingHangupSignal()) ext.CarrierLost = true;
  PumpTransmit(ext);
  return ProbeCarrier(ext);
}

size_t PortReceivedCount(Context& ctx) {
  ExternalState& ext = ctx.external;
  if (!ext.PortIsOpen) return 0;
  PumpTransmit(ext);
  PumpReceive(ext);
  // What waits on a telnet line may be commands, not keys.
  if (ext.LineIsTelnet) return ext.Receive.Count() + ext.Telnet.PendingInput.size();
  return ext.Receive.Count() + (ext.CarrierLost ? 0 : KernelInputCount(ext));
}

size_t PortTransmitCount(Context& ctx) {
  ExternalState& ext = ctx.external;
  if (!ext.PortIsOpen) return 0;
  PumpTransmit(ext);
  if (ext.CarrierLost) return 0;
  return ext.Transmit.Count() + TelnetOutputPending(ext) + KernelOutputCount(ext);
}

bool PortReadByte(Context& ctx, uint8_t& byte) {
  ExternalState& ext = ctx.external;
  if (!ext.PortIsOpen) return false;
  PumpTransmit(ext);
  if (ext.Receive.Empty()) PumpReceive(ext);
  ByteQueue& q = ext.Receive;
  if (q.Empty()) return false;
  byte = static_cast<uint8_t>(q.Data[q.Tail]);
  q.Tail = (q.Tail + 1) % q.Size();
  return true;
}

size_t PortDiscardReceived(Context& ctx) {
  size_t dropped = 0;
  uint8_t byte;
  while (PortReadByte(ctx, byte)) ++dropped;
  return dropped;
}

bool PortWriteByte(Context& ctx, uint8_t byte) {
  ExternalState& ext = ctx.external;
  if (!ext.PortIsOpen) return false;
  // After a hang-up the bytes go nowhere; the clock tick reports the lost
  // carrier instead of a transmit time-out.
  if (ext.CarrierLost) return true;
  ByteQueue& q = ext.Transmit;
  if (q.Full()) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ext.WriteTimeoutMs);
    while (q.Full() && !ext.CarrierLost) {
      if (Clock::now() >= deadline) {
        ext.PortStatus |= PortStatusTimeout;
        return false;
      }
      WaitWritable(ext, 1);
      PumpTransmit(ext);
    }
    if (ext.CarrierLost) return true;
  }
  q.Data[q.Head] = static_cast<char>(byte);
  q.Head = (q.Head + 1) % q.Size();
  PumpTransmit(ext);
  return true;
}

void PortFlushTransmit(Context& ctx) {
  ExternalState& ext = ctx.external;
  ext.Transmit.Head = ext.Transmit.Tail = 0;
  if (ext.PortIsOpen) FlushKernelOutput(ext);
}

uint16_t PortBaseAddress(int port) {
  static constexpr uint16_t Bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  return (port >= 1 && port <= 4) ? Bases[port - 1] : 0;
}

bool PortLineIsDefault(int port) {
  const char* v = std::getenv(("DOS_COM" + std::to_string(port)).c_str());
  return !v || !*v;
}

std::string PortLineName(int port) {
  if (!PortLineIsDefault(port)) return std::getenv(("DOS_COM" + std::to_string(port)).c_str());
  return "/dev/ttyS" + std::to_string(port - 1);
}

PortLine DescribePortLine(int port) {
  PortLine line;
  line.Port = port;
  line.Name = PortLineName(port);
  line.NameIsDefault = PortLineIsDefault(port);
  line.Form = ParseLineName(line.Name);
  return line;
}

bool PortIsStdio(int port) { return DescribePortLine(port).Form.Kind == LineKind::Stdio; }

}  // namespace kavel
