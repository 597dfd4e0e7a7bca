// The packet's small text files, written into the work directory; I/O
// errors are fatal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Context;

// Writes a text file of CR LF lines into the work directory.
void WritePacketText(Context& ctx, std::string_view name, const std::vector<std::string>& lines);

}  // namespace kavel
