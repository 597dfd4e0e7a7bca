#include "door/core/fatal_error.h"

#include <string>

#include "door/core/context.h"

namespace kavel {

void FatalError(Context& ctx, std::string_view message) {
  if (ctx.output.Fatal) ctx.output.Fatal(ctx, message);
  // Without a handler (or with one that came back) the run cannot go on.
  throw DoorExit{1};
}

void IoErrorFatal(Context& ctx, uint16_t code, std::string_view file) {
  if (code == 0) return;
  std::string name(file.substr(0, file.find('\0')));
  FatalError(ctx, "I/O error [" + std::to_string(code) + "] on file [" + name + "]");
}

}  // namespace kavel
