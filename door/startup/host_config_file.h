// GT.CNF: the host's settings the door reads, its colours among them.
#pragma once

#include <string>
#include <string_view>

namespace kavel {

struct Context;

// GT.CNF in HostDir, then the directory defaults that depend on it.
void ReadHostConfig(Context& ctx);

// One GT.CNF colour value into a slot "\e[i;3f;4bm"; an empty slot (no
// ANSI) is left alone.
void SetColourValue(std::string& slot, std::string_view value, bool foreground);

}  // namespace kavel
