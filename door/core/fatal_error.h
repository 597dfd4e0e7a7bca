// The door's single path for conditions it cannot go on after.
#pragma once

#include <cstdint>
#include <string_view>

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
