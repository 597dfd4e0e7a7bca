// The session phase of start-up: status row, caller look-up, door
// configuration, serial port, work directory, greeting, conference table,
// control record, external programs, pointers and settings. Runs once
// after the early phase; every failure on the way is a fatal error.
#pragma once

#include <string>
#include <string_view>

#include "door/startup/launch.h"

namespace kavel::dos {
class ProgramFinder;
}

namespace kavel {

struct Context;
struct Session;

// Turns a launch, however the caller arrived, into a running session; the
// launch comes back completed with what start-up found: the caller's name
// and class from the host's record, and whether the door's record is new.
Launch StartSession(Context& ctx, const Launch& launch);

// Its first step: the caller, the options, the node and the line into the
// session, and the colours and prompt texts that depend on them.
void ApplyLaunch(Context& ctx, const Launch& launch);

// Its pass over the conference table: each base's numbers and the caller's
// pointer in it.
void OpenConferenceBases(Context& ctx);

// An external program by its DOS name ("PKZIP.EXE"): in KAVEL's own
// directory of an installed door first, then in the current directory and
// along DosPath. Empty when it is nowhere.
// `search` is the finder of DosPath.
std::string FindExternalProgram(const Session& s, dos::ProgramFinder& search, std::string_view name);

}  // namespace kavel
