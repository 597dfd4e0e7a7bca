// The count down to hanging up after a transfer.
#pragma once

namespace kavel {

struct Context;

// hangUpAfter: the download's own flag (H at the transfer prompt, or the
// caller's AutoLogoff setting).
void AutoLogoffPrompt(Context& ctx, bool hangUpAfter);

}  // namespace kavel
