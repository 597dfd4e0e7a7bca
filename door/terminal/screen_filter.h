// The local screen's interpreter of the door's own ANSI sequences, and the
// reduced copy for the modem: sequences that change nothing on the
// caller's screen are dropped, colour sequences carry only what changes.
#pragma once

#include <string>
#include <string_view>

namespace kavel {

struct Context;

std::string ScreenFilter(Context& ctx, std::string_view text);

}  // namespace kavel
