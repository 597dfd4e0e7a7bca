#include "door/startup/door_handlers.h"

#include <chrono>
#include <string>
#include <thread>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/external/sysop_shell.h"
#include "door/startup/log_off.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"
#include "door/terminal/screen_filter.h"

namespace kavel {

namespace {

constexpr size_t WidestLine = 76;

void ShowFatal(Context& ctx, const std::string& text) {
  const auto& c = ctx.session.Colours;
  if (!ctx.session.Opt.QuietFatal) SendText(ctx, "\a\a\a");
  SendText(ctx, c.ColourReset + "\r\n" + c.ColourOnRed + "\r\n");
  SendText(ctx, "\x1b[K\r\n");  // a full-width red line
  std::string rest = text;
  if (text.size() > WidestLine) {
    // Break at the last space at or before the 77th character.
    size_t space = text.rfind(' ', WidestLine);
    if (space != std::string::npos && space > 0) {
      SendText(ctx, "\x1b[K  " + text.substr(0, space) + "\r\n");
      rest = text.substr(space + 1);
    }
  }
  SendText(ctx, "\x1b[K  " + rest + "\r\n");
  SendText(ctx, "\x1b[K" + c.ColourReset + "\r\n");
}

void ShowSysopLine(Context& ctx, const std::string& line) {
  if (ctx.session.RemoteActive)
    ScreenFilter(ctx, line + "\r\n");
  else
    SendText(ctx, line + "\r\n");
}

}  // namespace

int HandleFatalError(Context& ctx, const FatalErrorRaised& error) {
  ctx.terminal.FatalInProgress = true;
  std::string text = "Fatal Error: " + error.Message;
  const FatalFacts& facts = error.Facts;
  IgnoringFatalErrors([&] { ShowFatal(ctx, text); });
  // The Linux facts are the sysop's: on the screens when no caller is on
  // the line, else on the local screen only.
  for (const std::string& line : {facts.LogDetail, facts.Note})
    if (!line.empty()) IgnoringFatalErrors([&] { ShowSysopLine(ctx, line); });
  IgnoringFatalErrors([&] { WriteLog(ctx, facts.LogDetail.empty() ? text : text + " (" + facts.LogDetail + ")"); });
  if (!facts.Note.empty()) IgnoringFatalErrors([&] { WriteLog(ctx, facts.Note); });
  // The pause lets a caller read the message; a prepack run has none, and
  // cron waits on its end.
  if (ctx.terminal.FatalPauseMs > 0 && !ctx.session.PrepackMode)
    std::this_thread::sleep_for(std::chrono::milliseconds(ctx.terminal.FatalPauseMs));
  const int code = LogOff(ctx, 'Q', error.Unsettled);  // the quit form: the caller is not hung up on
  // Cron and the sysop's scripts run the prepack runs and must learn that
  // one failed; the host relies on 0 and 1 from every other run.
  return ctx.session.PrepackMode ? ExitPrepackFailed : code;
}

void InstallDoorHandlers(Context& ctx) {
  DoorOutput& out = ctx.output;
  out.Send = SendText;
  out.Log = WriteLog;
  out.AskMore = AskMore;
  out.WaitEnter = WaitEnter;
  out.SysopShell = RunSysopShell;
}

}  // namespace kavel
