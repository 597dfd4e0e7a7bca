// How a download ended, as the main menu learns it.
#pragma once

#include <cstdint>

namespace kavel {

// Failed: the packet could not be compressed, sent or committed, was
// refused, or a reply packet that came along could not be read (a
// prepack run then ends with its own exit code). NotSent: nothing to send,
// or the caller stopped it.
enum class [[nodiscard]] DownloadOutcome : uint8_t { Sent, NotSent, Failed };

}  // namespace kavel
