/*
 * Gives the caller a last chance to stay on the line before the call is ended: once the countdown
 * runs, H and a run-out count both lead to EndCall, and ESC alone prevents it.
 */
#include "door/terminal/auto_logoff.h"

#include <string>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/terminal/countdown.h"

namespace kavel {

void AutoLogoffPrompt(Context& ctx, bool hangUpAfter) {
  const auto& s = ctx.session;
  if (!s.Opt.GoodbyeCommand || !hangUpAfter || s.PrepackMode) return;
  char key = 0;
  bool pressed = Countdown(ctx,
                           s.Colours.ColourReset + "\r\n" + s.Colours.ColourPrompt + "Please " +
                               s.Prompts.HangupHint + "now",
                           "H\x1b", key);
  if (pressed && key == '\x1b') return;  // the caller stays
  EndCall(ctx, 'G');
}

}  // namespace kavel
