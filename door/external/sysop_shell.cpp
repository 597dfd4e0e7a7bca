#include "door/external/sysop_shell.h"

#include <string>

#include "door/core/context.h"
#include "door/external/program_runner.h"
#include "door/terminal/output.h"
#include "door/terminal/screen_filter.h"

namespace kavel {

void RunSysopShell(Context& ctx) {
  const auto& c = ctx.session.Colours;
  // The shell needs the sysop's keyboard and screen; without them it would
  // end at once and only pretend to have run.
  if (!LocalTerminalAvailable(ctx)) {
    ScreenFilter(ctx, "\r\nNo local terminal: the DOS shell cannot run\r\n");
    return;
  }
  SendText(ctx, "\r\n\r\n" + c.ColourBold + c.ColourRed +
                    "Please wait while the Sysop executes the DOS shell..." + "\r\n");
  // How the shell ended means nothing to the door.
  static_cast<void>(RunProgram(ctx, ctx.session.ShellPath, "", ProgramInput::LocalTerminal));
  SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed + "...the Sysop has returned, door online" +
                    "\r\n" + c.ColourReset);
}

}  // namespace kavel
