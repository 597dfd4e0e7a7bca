// Callers' passwords as the front end keeps them: an argon2id hash in
// libsodium's string form (salt and costs inside), never the password.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavel {

// The longest password taken; a longer line is refused, not cut.
inline constexpr size_t MaxPasswordLength = 128;

// The hash of `password`, or nothing when the library cannot run (out of
// memory). Interactive costs: a logon waits well under a second.
std::optional<std::string> HashPassword(std::string_view password);
// Whether `password` is the one `hash` was made of; false for a hash that
// is not one of ours.
bool PasswordMatches(std::string_view hash, std::string_view password);
// Overwrites a password held in memory once it is no longer needed.
void WipePassword(std::string& password);

}  // namespace kavel
