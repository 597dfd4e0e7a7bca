// SCHEDULE.BBS: the board's own net number, which decides whether a
// netmail costs a credit.
#pragma once

namespace kavel {

struct Context;

void ReadSchedule(Context& ctx);

}  // namespace kavel
