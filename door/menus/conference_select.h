// The main menu's S)elect command: pick a group of conferences, page
// through it thirty at a time, join and unjoin, set last-read pointers and
// the per-conference flag that decides what a download takes.
#pragma once

namespace kavel {

struct Context;

// One selection from the filter prompt to leaving the pages. True when the
// caller left with S: the main menu starts a new selection.
bool SelectConferences(Context& ctx);

}  // namespace kavel
