// The local screen shown through ncurses on a terminal; local_screen.h
// decides when.
#pragma once

namespace kavel {

struct Context;

bool CursesStart(Context& ctx);
void CursesDraw(Context& ctx);
void CursesSuspend(Context& ctx);
void CursesResume(Context& ctx);
void CursesEnd(Context& ctx);
void CursesBeep(Context& ctx);
bool CursesReadKey(Context& ctx, int& key, bool& extended);

}  // namespace kavel
