// The copies of a local logon, made by the command interpreter's COPY in
// place of a transfer: a copy program may end with 0 and leave the file
// cut short (a full disk), so a copy counts only when it is whole.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavel {

// The exit code that stands for a copy that ended with 0 but delivered
// less than the whole file (COPY's own failure code).
inline constexpr uint16_t CopyIncomplete = 1;

// Whether `target` exists and holds `size` bytes.
bool CopiedWhole(std::string_view target, uint64_t size);

}  // namespace kavel
