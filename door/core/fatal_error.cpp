/*
 * Turns a failure into an exception: the file-error forms build the message and its log facts, and
 * the three-argument FatalError throws them.
 */
#include "door/core/fatal_error.h"

#include <cerrno>
#include <string>

#include "door/core/context.h"
#include "platform/dos.h"

namespace kavel {

void FatalError(Context& ctx, std::string_view message) { FatalError(ctx, message, FatalFacts{}); }

void FatalError(Context& ctx, std::string_view message, FatalFacts facts) {
  if (ctx.terminal.FatalInProgress) throw NestedFatalError{};
  FatalErrorRaised raised;
  raised.Message = std::string(message);
  raised.Facts = std::move(facts);
  throw raised;
}

void FileErrorFatal(Context& ctx, dos::Result code, std::string_view path, int err, bool lockFail) {
  // Cuts the path at its first NUL; with none, find gives npos and the whole path is kept.
  std::string name(path.substr(0, path.find('\0')));
  std::string message = std::string(lockFail ? "Lock fail [" : "I/O error [") + std::to_string(code.Code()) +
                        "] on file [" + name + "]";
  FatalError(ctx, message, FatalFacts{dos::ErrorFacts(name, code, err), {}});
}

void IoErrorFatal(Context& ctx, dos::Result code, std::string_view file) {
  // Taken first, because later library calls, such as those building the message, may overwrite
  // errno.
  int err = errno;  // of the call that gave the code, if it set one
  if (code.Ok()) return;
  FileErrorFatal(ctx, code, file, err);
}

}  // namespace kavel
