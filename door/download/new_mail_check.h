// The menu's N)ew mail: how many messages a download would bring, by
// conference, without building anything or moving a pointer.
#pragma once

namespace kavel {

struct Context;

void NewMailCheck(Context& ctx);

}  // namespace kavel
