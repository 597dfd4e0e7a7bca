// The session phase of start-up: status row, caller look-up, door
// configuration, serial port, work directory, greeting, conference table,
// control record, external programs, pointers and settings. Runs once
// after the early phase; every failure on the way is a fatal error.
#pragma once

namespace kavel {

struct Context;

void StartSession(Context& ctx);

// Its pass over the conference table: each base's numbers and the caller's
// pointer in it.
void OpenConferenceBases(Context& ctx);

}  // namespace kavel
