// One key from the caller or the local keyboard, with the input time-out
// and the time limit.
#pragma once

namespace kavel {

struct Context;

char WaitKey(Context& ctx);

}  // namespace kavel
