#include <string>

#include "door/external/program_runner.h"
#include "door/external/serial_port.h"
#include "door/startup/context.h"
#include "door/terminal/clock.h"
#include "door/terminal/fatal_error.h"
#include "door/terminal/output.h"

namespace kavel {

namespace {

void RunSysopShell(Context& ctx) {
  const auto& c = ctx.session.Colours;
  SendText(ctx, "\r\n\r\n" + c.ColourBold + c.ColourRed +
                    "Please wait while the Sysop executes the DOS shell..." + "\r\n");
  RunProgram(ctx, ctx.session.ShellPath, "");
  SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed + "...the Sysop has returned, door online" +
                    "\r\n" + c.ColourReset);
}

}  // namespace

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
        RunSysopShell(ctx);
        return '\xff';
      }
    }
    ClockTick(ctx);
    int32_t elapsed = (ClockSeconds(ctx) - start + 86400) % 86400;
    if (elapsed > 120) {
      FatalError(ctx, "Input timeout");
      return '\x1b';  // only reached while another fatal error is shown
    }
    if (ctx.terminal.TimeLeft < 1) {
      FatalError(ctx, "Time limit has expired");
      return '\x1b';
    }
    ReleaseTimeSlice(ctx);
  }
}

}  // namespace kavel
