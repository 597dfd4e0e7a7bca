// The download command: a new packet, or the last one again, then
// compression and sending.
#pragma once

namespace kavel {

struct Context;

// The menu's D and the prepack download.
void Download(Context& ctx);

}  // namespace kavel
