// Helpers shared by the platform files; not part of the door's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace kavel::dos {
struct NameCache;
}

namespace kavel::dos::detail {

// DOS names compare case-insensitively over a-z only (code page 437 bytes
// above 7Fh are left as they are).
char FoldCase(char c);
bool EqualNoCase(std::string_view a, std::string_view b);

// Linux directory mapped to drive letter X by DOS_DRIVE_X, or empty.
std::string DriveRoot(char letter);

// Components of a path split at "\" and "/" (empty ones dropped).
std::vector<std::string> SplitComponents(std::string_view path);

// The entry of native directory `dir` that names `component`: the exact
// spelling when it exists, else the first case-insensitive match in name
// order. Empty when there is none. `names` (optional) keeps the listings
// it reads.
std::string MatchEntry(const std::string& dir, const std::string& component,
                       NameCache* names = nullptr);

// Whether a native path lies on a mapped drive (under a DOS_DRIVE_X root,
// also through a link): a board's directory, which may hold names in any
// case, unlike the Linux directories around it.
bool OnMappedDrive(const std::string& native);
// Native path joined with one "/".
std::string JoinNative(const std::string& dir, const std::string& name);

// Reads up to `length` bytes at `offset` of an open file, going on after
// short reads and interruptions; `done` is the count read (short only at
// the end of the file). Ok or a DOS error.
Result ReadAll(int fd, uint64_t offset, void* buffer, size_t length, size_t& done);

}  // namespace kavel::dos::detail
