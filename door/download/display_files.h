// The board's welcome, news and goodbye files copied into the packet.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavel {

struct Context;

enum class DisplayFileResult : uint8_t { Added, Skipped, NotFound };
struct DisplayFiles {
  DisplayFileResult Welcome = DisplayFileResult::NotFound;
  DisplayFileResult News = DisplayFileResult::NotFound;
  DisplayFileResult Goodbye = DisplayFileResult::NotFound;
};
// Copies WELCOME, NEWS and GOODBYE into the packet by the caller's settings.
DisplayFiles AddDisplayFiles(Context& ctx);
// " added", " skipped", " not found".
std::string_view DisplayFileResultText(DisplayFileResult result);

}  // namespace kavel
