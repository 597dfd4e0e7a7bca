// GTPASSWD.BBS: the authority codes and the daily download limit of the
// caller's class, and the values the door derives from the authorities.
#pragma once

#include <string_view>

namespace kavel {

struct Context;

void ReadPasswords(Context& ctx);
// True when the two letters of `code` occur anywhere in Authorities.
bool HasAuthority(const Context& ctx, std::string_view code);

}  // namespace kavel
