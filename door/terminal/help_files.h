// The door's help file sections and the display files copied into packets.
#pragma once

#include <string_view>

namespace kavel {

struct Context;
struct TextFile;

void ShowHelp(Context& ctx, std::string_view section, bool waitAtEnd);
void CopyDisplayFile(Context& ctx, std::string_view source, TextFile& destination,
                     bool openDestination, std::string_view destinationPath = {});

}  // namespace kavel
