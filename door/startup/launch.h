// What a way of arriving knows about a call before the door starts it:
// who the caller is, the line, the node, the work drive and the options.
// The host's drop file and the command line build it today (the early
// phase); StartSession turns it into a running session and completes it
// with what start-up finds about the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "door/core/packet_format.h"
#include "door/core/session.h"
#include "door/data/control_file.h"
#include "door/line/serial_port.h"

namespace kavel {

struct LaunchCaller {
  std::string Name;         // as the way of arriving gave it; after start-up, the host record's
  std::string Key;          // Name upper-cased, as the host's files hold names
  char Class = ' ';         // the host record's, known after start-up
  std::string Authorities;  // the password class's two-letter codes
  uint32_t PortSpeed = 0, ConnectSpeed = 0;
  bool Local = false;       // at the board's console: no line is opened
  bool HasAnsi = false;
  uint16_t TimeLimit = 60;  // minutes
  uint16_t LogonMinute = 0;  // hour * 60 + minute
  bool Prepack = false;     // a run without a caller (/P)
  char PrepackCommand = 0;  // its command letter ('D', 'U')
  // The packet format the prepack run's command line forces; none: the
  // caller's own.
  std::optional<PacketFormat> Format;
};

struct Launch {
  LaunchCaller Caller;
  PortLine Line;            // the caller's line when the call is not local
  uint8_t Node = 0;
  std::string WorkDrive;    // as given ("d:"); the node's work directory goes there
  Options Opt;
  CallerStatus Status = CallerFound;  // new or upgraded: known after start-up
};

}  // namespace kavel
