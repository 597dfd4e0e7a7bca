// A receiving lrzsz program run on pipes that the stand-in relays to and
// from a tty line. On a tty, lrzsz flushes the line's queues as it exits,
// which on a pseudo-terminal throws away its last acknowledgement (the ACK
// of Y-modem's end-of-batch block, Z-modem's closing ZFIN) before the
// sender has read it; the sender then sends it again into whatever runs
// next. On pipes nothing is flushed, and the relay only drains the line.
#pragma once

#include <string>
#include <vector>

#include "standins/common.h"

namespace kavel::standin {

// Runs argv with its standard input and output relayed to the tty `in` and
// `out`, kept raw meanwhile; the program's exit code, as Run gives it.
int RunRelayed(const std::vector<std::string>& argv, RunOptions options, int in, int out);

}  // namespace kavel::standin
