// A line typed by the caller or on the local keyboard, and the type-ahead
// of stacked answers.
#pragma once

#include <string>
#include <string_view>

namespace kavel {

struct Context;

std::string ReadLine(Context& ctx, bool newlineAfter, std::string_view preset);
bool HasStackedInput(Context& ctx);
bool NextStackedWord(Context& ctx, std::string& word);
bool KeyAvailable(Context& ctx, char& key);

}  // namespace kavel
