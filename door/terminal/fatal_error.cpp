#include "door/terminal/fatal_error.h"

#include <cstdio>
#include <string>

#include "door/startup/context.h"

namespace kavel {

// Until the screens exist: the message on standard error, then the exit
// code every log-off gives.
void FatalError(Context& ctx, std::string_view message) {
  if (ctx.terminal.FatalInProgress) return;
  ctx.terminal.FatalInProgress = true;
  std::string text = "Fatal Error: " + std::string(message);
  std::fprintf(stderr, "%s\n", text.c_str());
  throw DoorExit{ctx.session.Opt.GoodbyeCommand ? 0 : 1};
}

void IoErrorFatal(Context& ctx, uint16_t code, std::string_view file) {
  if (code == 0) return;
  std::string name(file.substr(0, file.find('\0')));
  FatalError(ctx, "I/O error [" + std::to_string(code) + "] on file [" + name + "]");
}

}  // namespace kavel
