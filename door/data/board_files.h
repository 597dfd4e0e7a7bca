// The board's own files read for the caller: the password classes, the
// schedule and the node's activity (PID) file.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

// True when the two letters of `code` occur anywhere in Authorities.
bool HasAuthority(const Context& ctx, std::string_view code);

void ReadSchedule(Context& ctx);
void ReadPasswords(Context& ctx);
void SetNodeActivity(Context& ctx, std::string_view text);

}  // namespace kavel
