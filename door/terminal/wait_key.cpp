/*
 * Polls the caller's line and the local keyboard in turn until one gives a key; each pass without
 * one updates the clock, checks both limits and gives up the time slice.
 */
#include "door/terminal/wait_key.h"

#include <string>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/line/serial_port.h"
#include "door/terminal/clock.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/output.h"

namespace kavel {

char WaitKey(Context& ctx) {
  int32_t start = ClockSeconds(ctx);
  while (true) {
    if (!ctx.session.LocalSession) {
      uint8_t b;
      if (PortReadByte(ctx, b)) return b == 0x10 ? ' ' : static_cast<char>(b);  // Ctrl-P is the sysop's
    }
    int key;
    bool extended;
    if (LocalKeyPressed(ctx, key, extended)) {
      if (!extended) return static_cast<char>(key);
      if (key == ShellScanCode) {
        OpenSysopShell(ctx);
        return '\xff';
      }
    }
    ClockTick(ctx);
    // Adding a day before the modulo keeps the difference right past midnight: from 86390 to 5 is
    // 15 seconds.
    int32_t elapsed = (ClockSeconds(ctx) - start + 86400) % 86400;
    if (elapsed > 120) {
      FatalError(ctx, "Input timeout");
    }
    if (ctx.terminal.TimeLeft < 1) {
      FatalError(ctx, "Time limit has expired");
    }
    ReleaseTimeSlice(ctx);
  }
}

}  // namespace kavel
