// The door's help file sections and the display files copied into packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavel {

struct Context;
struct TextFile;

// A display file's copy, inserts included, stops with a note at these.
inline constexpr size_t DisplayCopyMaxLines = 20000;
inline constexpr uint64_t DisplayCopyMaxBytes = 2 * 1024 * 1024;

void ShowHelp(Context& ctx, std::string_view section, bool waitAtEnd);
void CopyDisplayFile(Context& ctx, std::string_view source, TextFile& destination,
                     bool openDestination, std::string_view destinationPath = {});

}  // namespace kavel
