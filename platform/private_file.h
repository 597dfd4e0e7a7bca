// Small files only the board's own user may read (the callers' password
// hashes, the logon lock-outs): read whole, and changed under a lock so
// that two front ends or a front end and the sysop's tool never lose each
// other's change. Native paths; the file is replaced whole, mode 0600.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kavel {

// The file's bytes; a file that is not there reads as empty. 0 or a DOS
// error (errno kept).
[[nodiscard]] uint16_t ReadPrivateFile(const std::string& path, std::string& text);

// Takes the lock (waits for it), reads the file, lets `change` edit the
// text and writes it back through a new file renamed over the old one, so
// a kill leaves the old file or the new one, never half of one. `change`
// returns false to leave the file as it is. 0 or a DOS error.
[[nodiscard]] uint16_t UpdatePrivateFile(const std::string& path, const std::function<bool(std::string&)>& change);

// Whether a group or other user may read or write the file (its mode).
bool OthersMayAccess(const std::string& path);

}  // namespace kavel
