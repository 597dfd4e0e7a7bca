// The session phase of start-up: status row, caller look-up, door
// configuration, conference table, external programs, serial port, work
// directory and greeting. Runs once after the early phase.
#pragma once

namespace kavel {

struct Context;

// Not implemented yet: the program entry does not call it, so a run ends
// after the early phase.
void StartSession(Context& ctx);

}  // namespace kavel
