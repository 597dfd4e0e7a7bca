// The in-memory 80 x 25 local screen and how it is shown (ncurses on a
// terminal, a plain transcript otherwise). Used by the output routines;
// other code writes to the screen through output.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

struct Context;

// Decides how the local screen is shown, once, from standard input and
// output and the kind of the caller's line.
void EnsureLocalScreen(Context& ctx);

// Plain characters at the cursor in TextAttr, as the mirror shows them.
void ScreenWriteText(Context& ctx, std::string_view text);
// BEL, BS, LF or CR on the mirror window.
void ScreenControl(Context& ctx, char c);
// Spaces in TextAttr from the cursor to column 80; the cursor stays.
void ScreenEraseToEnd(Context& ctx);
// Brings the terminal up to date after a change (ncurses only).
void ScreenRefresh(Context& ctx);

// A row of the grid (0-based) as its characters, for tests and the
// status row; attributes are read from ctx.terminal.Screen.
std::string ScreenRowText(const Context& ctx, int row);

// The ncurses display (curses_screen.cpp).
bool CursesStart(Context& ctx);
void CursesDraw(Context& ctx);
void CursesSuspend(Context& ctx);
void CursesResume(Context& ctx);
void CursesEnd(Context& ctx);
void CursesBeep(Context& ctx);
bool CursesReadKey(Context& ctx, int& key, bool& extended);

// The plain transcript (transcript.cpp).
void TranscriptWrite(Context& ctx, std::string_view bytes);
bool StdinReadKey(Context& ctx, int& key);
// Key-by-key input without echo on a terminal's standard input (on), or
// the terminal's modes as they were (off).
void StdinKeyByKey(Context& ctx, bool on);

}  // namespace kavel
