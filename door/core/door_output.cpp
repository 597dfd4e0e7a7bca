/*
 * Passes the lower layers' screen, log and prompt requests on through the function pointers in
 * ctx.output, testing each pointer before the call.
 */
#include "door/core/door_output.h"

#include <string>

#include "door/core/context.h"
#include "door/core/fatal_error.h"

namespace kavel {

void ShowText(Context& ctx, std::string_view text) {
  if (ctx.output.Send) ctx.output.Send(ctx, text);
}

void RedLine(Context& ctx, std::string_view text, LineBreak start) {
  const ColourTable& c = ctx.session.Colours;
  std::string line = start == LineBreak::Before ? "\r\n" : "";
  line += c.ColourBold + c.ColourRed;
  line += text;
  line += "\r\n";
  ShowText(ctx, line);
}

void LogLine(Context& ctx, std::string_view text) {
  if (ctx.output.Log) ctx.output.Log(ctx, text);
}

// With no prompt installed the answer is true, so a long listing runs on instead of stopping.
bool AskMoreLines(Context& ctx) { return ctx.output.AskMore ? ctx.output.AskMore(ctx) : true; }

void WaitForEnter(Context& ctx) {
  if (ctx.output.WaitEnter) ctx.output.WaitEnter(ctx);
}

// The context is not touched: the answer travels inside the exception, so a catch-all on the way
// up must rethrow it.
void EndCall(Context&, char answer) {
  CallEnded ended;
  ended.Answer = answer;
  throw ended;
}

void OpenSysopShell(Context& ctx) {
  if (ctx.output.SysopShell) ctx.output.SysopShell(ctx);
}

}  // namespace kavel
