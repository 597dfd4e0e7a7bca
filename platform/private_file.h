// Small files only the board's own user may read (the callers' password
// hashes, the logon lock-outs): read whole, and changed under a lock so
// that two front ends or a front end and the sysop's tool never lose each
// other's change. Native paths; the file is replaced whole, mode 0600.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace kavel {

// The file's bytes; a file that is not there reads as empty. Ok or a DOS
// error (errno kept).
dos::Result ReadPrivateFile(const std::string& path, std::string& text);

// Takes the lock (waits for it), reads the file, lets `change` edit the
// text and writes it back through a new file renamed over the old one, so
// a kill leaves the old file or the new one, never half of one. `change`
// returns false to leave the file as it is. Ok or a DOS error.
dos::Result UpdatePrivateFile(const std::string& path, const std::function<bool(std::string&)>& change);

// Whether a group or other user may read or write the file (its mode).
bool OthersMayAccess(const std::string& path);

}  // namespace kavel
