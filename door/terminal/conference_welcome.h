// A conference's own welcome file, WELCOME.CBS (callers with ANSI) or
// WELCOME.BBS in its message directory, shown after the caller joins it.
#pragma once

namespace kavel {

struct Context;
struct Conference;

enum class WelcomeForm {
  Paged,  // clear screen, "More?" every 22 lines and at Ctrl-E lines, Enter at the end
  Plain,  // a line end first, no paging and no wait (joins by control message)
};

// True when a welcome file was opened (the conference page needs a redraw).
bool ShowConferenceWelcome(Context& ctx, const Conference& conference, WelcomeForm form);

}  // namespace kavel
