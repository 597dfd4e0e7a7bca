// The I)nfo screens of the conference selection.
#pragma once

namespace kavel {

struct Context;

// The networks with their netmail routing and message formats, then the
// board's listing of the message directory (without the served
// conferences outside the current selection).
void ShowNetworkInfo(Context& ctx);

}  // namespace kavel
