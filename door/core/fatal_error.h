// The door's single path for conditions it cannot go on after.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/core/terminal_state.h"  // FatalFacts

namespace kavel {

struct Context;

// Thrown to end the run with an exit code; the program entry catches it.
// Log-off (and so every fatal error) ends this way, which lets tests run
// a door in-process and see how it ended.
struct DoorExit {
  int code;
};

// Thrown by a fatal error raised while another one, or log-off, is being
// handled: the handler abandons the step that raised it and goes on.
struct NestedFatalError {};

// Hands "Fatal Error: " + message to the handler the program entry
// installed (show on both screens, log, log off).
[[noreturn]] void FatalError(Context& ctx, std::string_view message);

// The same with the Linux facts the sysop needs: `logDetail` goes into the
// log line in brackets after the message ("/srv/gt/USER.CTL: Permission
// denied"); `note`, when given, is a line of its own after it, on the
// screen and in the log.
[[noreturn]] void FatalError(Context& ctx, std::string_view message, FatalFacts facts);

// "I/O error [code] on file [path]" (or "Lock fail [...]" with lockFail),
// its log line naming the native path and the system's reason; err is the
// errno of the failed call (0 when there was none).
[[noreturn]] void FileErrorFatal(Context& ctx, uint16_t code, std::string_view path, int err,
                                 bool lockFail = false);

// FatalError("I/O error [code] on file [file]") unless code is 0.
void IoErrorFatal(Context& ctx, uint16_t code, std::string_view file);

// Runs one step of a fatal-error or log-off handler; a fatal error raised
// in it ends the step, not the handler.
template <typename Step>
void IgnoringFatalErrors(Step&& step) {
  try {
    step();
  } catch (const NestedFatalError&) {
  }
}

}  // namespace kavel
