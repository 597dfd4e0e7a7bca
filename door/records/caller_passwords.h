// The front end's password file (KVCALL.PWD in the board's data
// directory): one line per caller, the host's user name upper-cased, a
// tab, and the password's hash. The host's own password storage is not
// read; this file is KAVEL's alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavel {

inline constexpr const char* PasswordFileName = "KVCALL.PWD";

// The hash kept for `name` (compared upper-cased), if any.
std::optional<std::string> FindPasswordHash(std::string_view fileText, std::string_view name);
// The file's text with `name`'s line replaced or added; every other line
// stays as it was.
std::string WithPasswordHash(std::string_view fileText, std::string_view name, std::string_view hash);
// The file's text without `name`'s line; false when it had none.
bool WithoutPasswordHash(std::string& fileText, std::string_view name);

}  // namespace kavel
