// Prompts and their answers. Answers are upper case; the special answers
// are "\r" (Enter alone), "\x1b" (Esc) and "\xff" (ask again: the sysop
// came back from the shell).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

struct Context;

std::string AskLine(Context& ctx, std::string_view prompt, std::string_view suffix);
std::string AskLineWithDefault(Context& ctx, std::string_view prompt, std::string_view preset,
                               std::string& answer);
// ok false: key is Esc or FFh.
bool AskChoice(Context& ctx, std::string_view prompt, std::string_view suffix,
               std::string_view allowed, char& key);
// How a number prompt ended: a number in range (in `value`), Esc, or FFh
// (the sysop came back from the shell: draw the screen and ask again).
enum class NumberAnswer : uint8_t { InRange, Escape, AskAgain };
[[nodiscard]] NumberAnswer AskNumber(Context& ctx, std::string_view prompt, uint16_t lo, uint16_t hi,
                                     bool showRange, uint16_t& value);
std::string RangeSuffix(Context& ctx, uint16_t lo, uint16_t hi);
std::string RowHome(int row);
bool AskMore(Context& ctx);
void WaitEnter(Context& ctx);

}  // namespace kavel
