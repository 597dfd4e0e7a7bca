// The download command: a new packet, or the last one again, then
// compression and sending.
#pragma once

#include "door/download/download_outcome.h"

namespace kavel {

struct Context;

// The menu's D and the prepack download.
DownloadOutcome Download(Context& ctx);

}  // namespace kavel
