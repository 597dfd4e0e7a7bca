/*
 * Shows a fatal error on a red block, logs it, pauses if configured and then logs the caller off.
 * IoErrorFatal only words its message and passes it on to FatalError.
 */
#include "door/terminal/fatal_error.h"

#include <chrono>
#include <string>
#include <thread>

#include "door/startup/context.h"
#include "door/startup/log_off.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"

namespace kavel {

namespace {

constexpr size_t kWidestLine = 76;

void ShowFatal(Context& ctx, const std::string& text) {
  const auto& c = ctx.session.Colours;
  if (!ctx.session.Opt.QuietFatal) SendText(ctx, "\a\a\a");
  SendText(ctx, c.ColourReset + "\r\n" + c.ColourOnRed + "\r\n");
  SendText(ctx, "\x1b[K\r\n");  // a full-width red line
  std::string rest = text;
  if (text.size() > kWidestLine) {
    // Break at the last space at or before the 77th character.
    size_t space = text.rfind(' ', kWidestLine);
    // A space at position 0 would leave an empty first line, so such text stays whole, as does
    // text without a space. The rest is not split again.
    if (space != std::string::npos && space > 0) {
      SendText(ctx, "\x1b[K  " + text.substr(0, space) + "\r\n");
      rest = text.substr(space + 1);
    }
  }
  SendText(ctx, "\x1b[K  " + rest + "\r\n");
  SendText(ctx, "\x1b[K" + c.ColourReset + "\r\n");
}

}  // namespace

void FatalError(Context& ctx, std::string_view message) {
  // A further fatal error raised during the display, logging or log-off returns here instead of
  // recursing; callers then get control back.
  if (ctx.terminal.FatalInProgress) return;
  ctx.terminal.FatalInProgress = true;
  std::string text = "Fatal Error: " + std::string(message);
  ShowFatal(ctx, text);
  WriteLog(ctx, text);
  if (ctx.terminal.FatalPauseMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ctx.terminal.FatalPauseMs));
  LogOff(ctx, 'Q');  // the quit form: the caller is not hung up on
}

void IoErrorFatal(Context& ctx, uint16_t code, std::string_view file) {
  // Code 0 means no error, so a result can be passed in without testing it first.
  if (code == 0) return;
  // The name ends at the first NUL, if it has one, which keeps padding of a fixed-size field out
  // of the message.
  std::string name(file.substr(0, file.find('\0')));
  FatalError(ctx, "I/O error [" + std::to_string(code) + "] on file [" + name + "]");
}

}  // namespace kavel
