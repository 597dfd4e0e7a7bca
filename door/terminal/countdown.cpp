/*
 * Polls for a key and redraws the remaining count whenever the clock's second changes, until a
 * valid key or zero ends the loop. Keys typed before the prompt are discarded, so they cannot
 * answer it.
 */
#include "door/terminal/countdown.h"

#include <cctype>
#include <string>

#include "door/core/context.h"
#include "door/records/text_helpers.h"
#include "door/terminal/clock.h"
#include "door/terminal/line_input.h"
#include "door/terminal/output.h"

namespace kavel {

bool Countdown(Context& ctx, std::string_view prompt, std::string_view validKeys, char& key) {
  const auto& s = ctx.session;
  int timeout = ctx.control.PromptTimeout;
  // One too high because the first pass, with last at -1, counts down at once: a timeout of 10
  // starts at 11 and first redraws as 10.
  int count = timeout + 1;
  int32_t last = -1;
  ctx.terminal.TypeAhead.clear();
  SendText(ctx, std::string(prompt) + s.Prompts.CancelHint + " " + s.Colours.ColourText +
                    "Seconds left: " + s.Colours.ColourValue + std::to_string(timeout));
  bool pressed = false;
  while (true) {
    char k;
    if (KeyAvailable(ctx, k)) {
      // Keys are compared in upper case, so validKeys must hold capitals.
      k = static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
      if (validKeys.find(k) != std::string_view::npos) {
        key = k;
        pressed = true;
        break;
      }
    }
    int32_t now = ClockSeconds(ctx);
    if (now != last) {
      --count;
      SendText(ctx, "\b\b" + PadLeft(std::to_string(count), 2));
      if (count == 0) break;
      last = now;
    }
    ReleaseTimeSlice(ctx);
  }
  SendText(ctx, s.Colours.ColourReset + "\r\n");
  return pressed;
}

}  // namespace kavel
