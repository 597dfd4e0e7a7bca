// The sysop's shell key: the command interpreter run from inside the door.
#pragma once

namespace kavel {

struct Context;

void RunSysopShell(Context& ctx);

}  // namespace kavel
