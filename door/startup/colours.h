// The colour table of a caller with ANSI, and the door's own fixed palette
// that option Y puts in place of the host's colours.
#pragma once

namespace kavel {

struct Session;

void SetAnsiColours(Session& s);
void SetDoorColours(Session& s);
// The whole table for the caller: the ANSI entries when the caller has
// ANSI, the host's colour lines over them, then option Y's palette.
void BuildColourTable(Session& s);

}  // namespace kavel
