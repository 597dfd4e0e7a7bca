// The result codes of opening the caller's line, numbered as in the DOS
// UART driver's table (PortErrorText gives the driver's message for those
// that have one).
#pragma once

namespace kavel {

enum PortResult : int {
  PortOpened = 0,
  PortBadNumber = 1,
  PortBadSpeed = 2,
  PortBadDataBits = 3,
  PortBadStopBits = 4,
  PortBadParity = 5,
  PortBadBufferSize = 6,
  PortNoBufferSpace = 7,
  PortNotResponding = 8,  // the line is not there
  PortProgramError = 9,   // the line cannot be set up
};

}  // namespace kavel
