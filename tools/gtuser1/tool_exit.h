// How the tools end: the entry catches this, puts the console back, prints
// the message and returns the code.
#pragma once

#include <string>

namespace kavel {

struct ToolExit {
  int code;
  std::string message;  // printed as it stands, after the screen is restored
};

}  // namespace kavel
