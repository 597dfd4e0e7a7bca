/*
 * Turns the ways a call can unwind into an exit code: a fatal error goes through its handler, an
 * ended call through log-off, and a DoorExit hands over its code directly.
 */
#include "door/startup/call_end.h"

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/startup/door_handlers.h"
#include "door/startup/log_off.h"
#include "door/startup/main_menu.h"

namespace kavel {

std::optional<int> RunToCallEnd(Context& ctx, const std::function<void()>& call, std::string* fatalText) {
  try {
    call();
  } catch (const FatalErrorRaised& error) {
    if (fatalText) {
      // LogDetail takes precedence over Note; if the chosen text is empty, the parentheses are
      // dropped.
      const std::string& facts = error.Facts.LogDetail.empty() ? error.Facts.Note : error.Facts.LogDetail;
      *fatalText = "Fatal Error: " + error.Message + (facts.empty() ? "" : " (" + facts + ")");
    }
    return HandleFatalError(ctx, error);
  } catch (const CallEnded& ended) {
    return LogOff(ctx, ended.Answer, ended.Unsettled);
  } catch (const DoorExit& exit) {
    return exit.code;
  }
  return std::nullopt;
}

int RunMainMenu(Context& ctx, std::string* summary) {
  MenuEnd end = MainMenu(ctx);
  if (summary) *summary = std::move(end.Summary);
  // Log-off runs even when the menu has its own exit code, which then wins.
  const int code = LogOff(ctx, end.Answer);
  return end.ExitCode.value_or(code);
}

}  // namespace kavel
