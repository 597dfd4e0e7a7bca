// The time-bank item ("TB=") of the caller's authorities.
#pragma once

namespace kavel {

struct Context;

// Fills ctx.session.TimeBank from ctx.session.Authorities.
void ParseTimeBank(Context& ctx);

}  // namespace kavel
