// The session phase of start-up: status row, caller look-up, door
// configuration, serial port, work directory, greeting, conference table,
// control record, external programs, pointers and settings. Runs once
// after the early phase; every failure on the way is a fatal error.
#pragma once

#include <string>
#include <string_view>

namespace kavel::dos {
class ProgramFinder;
}

namespace kavel {

struct Context;
struct Session;

void StartSession(Context& ctx);

// Its pass over the conference table: each base's numbers and the caller's
// pointer in it.
void OpenConferenceBases(Context& ctx);

// An external program by its DOS name ("PKZIP.EXE"): in KAVEL's own
// directory of an installed door first, then in the current directory and
// along DosPath. Empty when it is nowhere.
// `search` is the finder of DosPath.
std::string FindExternalProgram(const Session& s, dos::ProgramFinder& search, std::string_view name);

}  // namespace kavel
