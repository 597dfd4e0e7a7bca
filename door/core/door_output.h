// The caller's screen, the activity log and the way out of the call, as the
// layers below the terminal reach them. The program entry installs the
// terminal's routines in the context; until then nothing is shown or
// logged.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

struct DoorOutput {
  void (*Send)(Context&, std::string_view) = nullptr;  // to the caller and the local screen
  void (*Log)(Context&, std::string_view) = nullptr;   // one activity-log line
  bool (*AskMore)(Context&) = nullptr;                 // the "More" prompt; false: stop
  void (*WaitEnter)(Context&) = nullptr;               // "Press [ENTER]"
  void (*SysopShell)(Context&) = nullptr;
};

void ShowText(Context& ctx, std::string_view text);
// The door's error line: bright red text ending the line; `Before` starts
// it on a line of its own first.
enum class LineBreak : bool { None, Before };
void RedLine(Context& ctx, std::string_view text, LineBreak start = LineBreak::None);
void LogLine(Context& ctx, std::string_view text);
bool AskMoreLines(Context& ctx);
void WaitForEnter(Context& ctx);
// Ends the call from inside a job: the stack unwinds and the program
// entry logs off with `answer` ('G' or 'Q').
[[noreturn]] void EndCall(Context& ctx, char answer);
void OpenSysopShell(Context& ctx);

}  // namespace kavel
