// The door's single path for conditions it cannot go on after, and the
// other ways a call ends from deep inside a job: each throws, the stack
// unwinds (the RAII owners close what they hold) and the program entry
// runs the fatal-error handler and log-off once, at the bottom.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/core/terminal_state.h"  // FatalFacts
#include "door/core/upload_accounts.h"
#include "platform/dos.h"

namespace kavel {

struct Context;

// The run's exit codes, besides the usage errors' 1 to 3
// (door/startup/usage_error.h).
enum ExitCode : int {
  ExitGoodbyeOffered = 0,  // log-off of a door that offers G)oodbye
  ExitNoGoodbye = 1,       // log-off of one that does not: the host tells them apart
  ExitPrepackFailed = 4,   // a prepack run that failed or ended in a fatal error
};

// Thrown to end the run with an exit code before there is a call to log
// off (a usage error); the program entry catches it.
struct DoorExit {
  int code;
};

// Unwinds a call to the program entry, which then logs off. An upload cut
// short records on the way what it still owes the caller's records.
struct CallEnding {
  UploadAccounts Unsettled;
};

// FatalError's exception: after the unwinding the handler shows
// "Fatal Error: " + Message on both screens, logs it and logs off.
struct FatalErrorRaised : CallEnding {
  std::string Message;
  FatalFacts Facts;
};

// EndCall's exception: log-off with the answer ('G' or 'Q').
struct CallEnded : CallEnding {
  char Answer = 'Q';
};

// Thrown by a fatal error raised while another one, or log-off, is being
// handled: the handler abandons the step that raised it and goes on.
struct NestedFatalError {};

// Ends the call with "Fatal Error: " + message (show on both screens,
// log, log off).
[[noreturn]] void FatalError(Context& ctx, std::string_view message);

// The same with the Linux facts the sysop needs: `logDetail` goes into the
// log line in brackets after the message ("/srv/gt/USER.CTL: Permission
// denied"); `note`, when given, is a line of its own after it, on the
// screen and in the log.
[[noreturn]] void FatalError(Context& ctx, std::string_view message, FatalFacts facts);

// "I/O error [code] on file [path]" (or "Lock fail [...]" with lockFail),
// its log line naming the native path and the system's reason; err is the
// errno of the failed call (0 when there was none).
[[noreturn]] void FileErrorFatal(Context& ctx, dos::Result code, std::string_view path, int err,
                                 bool lockFail = false);

// FatalError("I/O error [code] on file [file]") unless code is Ok.
void IoErrorFatal(Context& ctx, dos::Result code, std::string_view file);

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
