// State of the serial port and of the external-program runner.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "door/core/telnet_state.h"

namespace kavel {

// What DOS_COM<n> made of the caller's line.
enum class LineKind : uint8_t {
  None,        // not open
  Device,      // a tty device the door opened by its path
  Descriptor,  // fd:<N>, inherited from the host
  Stdio,       // the door's standard input and output
};

// A ring of bytes with the UART driver's rule: it holds size - 1 bytes.
struct ByteQueue {
  std::string Data;  // size bytes once allocated
  size_t Head = 0, Tail = 0;

  size_t Size() const { return Data.size(); }
  size_t Count() const { return Data.empty() ? 0 : (Head + Data.size() - Tail) % Data.size(); }
  bool Empty() const { return Head == Tail; }
  bool Full() const { return !Data.empty() && (Head + 1) % Data.size() == Tail; }
  size_t Room() const { return Data.empty() ? 0 : Data.size() - 1 - Count(); }
};

// Status bits of the driver: a received byte was lost, a write or close
// timed out.
constexpr uint8_t PortStatusLost = 0x02;
constexpr uint8_t PortStatusTimeout = 0x80;

struct ExternalState {
  // Serial port
  bool PortInitDone = false;
  bool PortIsOpen = false;
  int PortNumber = 0;                 // 1-4 while open
  LineKind Line = LineKind::None;
  std::string LineName;               // the DOS_COM<n> value (or the default device)
  int ReadFd = -1, WriteFd = -1;      // the same descriptor unless stdio uses two
  bool LineIsTty = false;             // termios applies
  bool LineIsSocket = false;
  bool LineHasModemLines = false;     // DCD can be read (a real serial port)
  bool LineIsTelnet = false;          // "telnet:" in front: the line speaks telnet
  TelnetState Telnet;                 // kept from the first open to the end of the call
  bool CarrierLost = false;           // sticky until the next open
  bool TermiosSaved = false;
  std::string SavedTermios;           // the host's settings, restored at close
  uint8_t PortStatus = 0;
  size_t ReceiveSize = 512, TransmitSize = 512;
  ByteQueue Receive, Transmit;
  // The interrupt line of each port (KAVEL.CNF IR); transfer programs get
  // base address and line when the sysop configured one.
  std::array<uint8_t, 4> PortIrq{4, 3, 4, 3};
  std::array<bool, 4> PortIrqConfigured{};
  // Write byte waits this long for room (1000 x 1 ms on the PC).
  int WriteTimeoutMs = 1000;

  // After a transfer program: the least pause, the quiet time that ends
  // it once the caller's side stops sending, and its limit.
  int SettlePauseMs = 2000, SettleQuietMs = 1000, SettleLimitMs = 30000;
  // GT_XMIT.LST was written for a transfer under way; log-off deletes it
  // when the call ends before the transfer did.
  bool TransferListWritten = false;
  // Until this point of the steady clock (in ms) a transfer's leftover
  // header or block that reaches a prompt is dropped (door/line's
  // transfer_leftovers); LeftoverSkip bytes of one are still to come.
  int64_t LeftoverGuardUntilMs = 0;
  size_t LeftoverSkip = 0;
  bool LeftoverToLineEnd = false;
};

}  // namespace kavel
