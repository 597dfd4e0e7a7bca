// The door's main menu: the outer loop of a call, and the driver of the
// prepack runs, which perform their one command and log off.
#pragma once

namespace kavel {

struct Context;

[[noreturn]] void MainMenu(Context& ctx);

}  // namespace kavel
