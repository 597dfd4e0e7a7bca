#include "door/core/fatal_error.h"

#include <cerrno>
#include <string>

#include "door/core/context.h"
#include "platform/dos.h"

namespace kavel {

void FatalError(Context& ctx, std::string_view message) {
  if (ctx.output.Fatal) ctx.output.Fatal(ctx, message);
  // Without a handler (or with one that came back) the run cannot go on.
  throw DoorExit{1};
}

void FatalError(Context& ctx, std::string_view message, FatalFacts facts) {
  ctx.terminal.FatalInfo = std::move(facts);
  FatalError(ctx, message);
}

void FileErrorFatal(Context& ctx, uint16_t code, std::string_view path, int err, bool lockFail) {
  std::string name(path.substr(0, path.find('\0')));
  std::string message = std::string(lockFail ? "Lock fail [" : "I/O error [") + std::to_string(code) +
                        "] on file [" + name + "]";
  FatalError(ctx, message, FatalFacts{dos::ErrorFacts(name, code, err), {}});
}

void IoErrorFatal(Context& ctx, uint16_t code, std::string_view file) {
  int err = errno;  // of the call that gave the code, if it set one
  if (code == 0) return;
  FileErrorFatal(ctx, code, file, err);
}

}  // namespace kavel
