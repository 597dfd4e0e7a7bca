// The colour table of a caller with ANSI, and the door's own fixed palette
// that option Y puts in place of the host's colours.
#pragma once

namespace kavel {

struct Session;

void SetAnsiColours(Session& s);
void SetDoorColours(Session& s);

}  // namespace kavel
