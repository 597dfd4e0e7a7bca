// The sysop's chat with the caller.
#pragma once

namespace kavel {

struct Context;

void RunChat(Context& ctx);

}  // namespace kavel
