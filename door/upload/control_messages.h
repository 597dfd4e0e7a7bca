// Control messages of a REP packet: replies addressed to the door whose
// subject (or, for "CONFIG", whose text lines) are commands for the reply's
// conference: ADD, DROP, RESET and DL: file requests.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavel {

struct Context;
struct Conference;

// With blocks > 0 every text line of the current reply (NextReplyLine,
// trailing blanks removed, upper case) is a command; else `command` is.
void ControlCommand(Context& ctx, uint16_t blocks, Conference& conference,
                    std::string_view command);

}  // namespace kavel
