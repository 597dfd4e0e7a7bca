// PID_FILE.BBS: what the caller is doing, for the host's node display.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

void SetNodeActivity(Context& ctx, std::string_view text);

}  // namespace kavel
