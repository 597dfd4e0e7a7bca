// The door's main menu: the outer loop of a call, and the driver of the
// prepack runs, which perform their one command and end.
#pragma once

#include <optional>
#include <string>

namespace kavel {

struct Context;

// How the menu ended the call: the log-off form ('G' or 'Q') and, when the
// run's outcome sets one, its exit code (a prepack run whose packet
// failed); else log-off's own.
struct [[nodiscard]] MenuEnd {
  char Answer = 'Q';
  std::optional<int> ExitCode;
  std::string Summary;  // a prepack run's, for the normal screen once the run ends
};

MenuEnd MainMenu(Context& ctx);

}  // namespace kavel
