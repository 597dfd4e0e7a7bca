// GTMDIR.BBS: the host's map of message bases, which builds the conference
// table at start-up and which the sysop's listing shows.
#pragma once

namespace kavel {

struct Context;

// GTMDIR.BBS: build mode adds the conferences it maps; listing mode shows
// the mapping to the sysop and is true when something was shown and the
// listing was not stopped.
void LoadMessageDirectory(Context& ctx);
bool ListMessageDirectory(Context& ctx);

}  // namespace kavel
