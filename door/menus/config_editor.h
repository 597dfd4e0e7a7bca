// The main menu's C)onfig command: the caller's door settings on one
// screen, changed one key at a time and stored when the caller leaves.
#pragma once

namespace kavel {

struct Context;

void ConfigEditor(Context& ctx);
// The whole screen from the caller's record; on entry, after help and
// after a redraw request.
void DrawConfigScreen(Context& ctx);

}  // namespace kavel
