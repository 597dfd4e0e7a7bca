// GT.CNF: the host's settings the door reads, its colours among them.
#pragma once

#include <string>
#include <string_view>

namespace kavel {

struct Context;
struct Session;

// GT.CNF in HostDir, then the directory defaults that depend on it. Its
// colour lines are kept for ApplyHostColours.
void ReadHostConfig(Context& ctx);

// The colour lines of GT.CNF into the colour table's slots, in file order.
void ApplyHostColours(Session& s);

// One GT.CNF colour value into a slot "\e[i;3f;4bm"; an empty slot (no
// ANSI) is left alone.
void SetColourValue(std::string& slot, std::string_view value, bool foreground);

}  // namespace kavel
