#include "door/external/sysop_shell.h"

#include <string>

#include "door/core/context.h"
#include "door/external/program_runner.h"
#include "door/terminal/output.h"

namespace kavel {

void RunSysopShell(Context& ctx) {
  const auto& c = ctx.session.Colours;
  SendText(ctx, "\r\n\r\n" + c.ColourBold + c.ColourRed +
                    "Please wait while the Sysop executes the DOS shell..." + "\r\n");
  RunProgram(ctx, ctx.session.ShellPath, "");
  SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed + "...the Sysop has returned, door online" +
                    "\r\n" + c.ColourReset);
}

}  // namespace kavel
