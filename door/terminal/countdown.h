// A prompt that counts down and takes the default when the count runs out.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

// pressed false when the count ran out; key is the key pressed.
bool Countdown(Context& ctx, std::string_view prompt, std::string_view validKeys, char& key);

}  // namespace kavel
