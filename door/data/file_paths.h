// Where the door finds the host's files and puts its packet files.
#pragma once

#include <string>
#include <string_view>

namespace kavel {

struct Context;

// `name` inside `dir`, with the separator the directory's form wants (none
// after a drive or a separator, "/" for a native directory, else "\").
std::string InDirectory(std::string_view dir, std::string_view name);

// The current directory, then the host directory, then the host's text
// directory (BB); the path found, or empty.
std::string FindHostFile(Context& ctx, std::string_view name);

// The DOS path of a packet file in the work directory.
std::string PacketFilePath(const Context& ctx, std::string_view name);

}  // namespace kavel
