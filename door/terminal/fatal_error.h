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

// Shows "Fatal Error: " + message, logs it and logs off (throws DoorExit).
// Returns only when called while another fatal error is being handled.
void FatalError(Context& ctx, std::string_view message);

// FatalError("I/O error [code] on file [file]") unless code is 0.
void IoErrorFatal(Context& ctx, uint16_t code, std::string_view file);

}  // namespace kavel
