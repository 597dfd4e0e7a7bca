// How an upload ended, as the main menu learns it.
#pragma once

#include <cstdint>

namespace kavel {

// Failed: the packet could not be received, expanded or read (a prepack
// run then ends with its own exit code).
enum class [[nodiscard]] UploadOutcome : uint8_t { Done, Failed };

}  // namespace kavel
