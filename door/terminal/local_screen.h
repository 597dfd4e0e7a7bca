// The in-memory 80 x 25 local screen and how it is shown (ncurses on a
// terminal, curses_screen.h; a plain transcript otherwise, transcript.h),
// and the local keyboard. Text for the caller goes through output.h,
// which shows it here too.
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

// Text in `attr` at a 0-based column and row, without moving the cursor.
void PutScreenText(Context& ctx, int col, int row, uint8_t attr, std::string_view text);

// The local screen around an external program: Suspend saves the cells and
// the cursor and gives the terminal back (leaves ncurses); Resume puts the
// saved cells back and draws them again.
void SuspendLocalScreen(Context& ctx);
void ResumeLocalScreen(Context& ctx);
// Ends the local display for good (ncurses left, transcript flushed).
void EndLocalScreen(Context& ctx);
// Clears the mirror window (rows 1-24) and homes the cursor.
void ClearMirror(Context& ctx);

// The local keyboard, without waiting. An ordinary key comes back as its
// byte; an extended key with its PC scan code and extended set. On a
// terminal the sysop's shell (the PC's Alt+1, scan code 78h) is F10 or
// Alt+1 (ESC then "1"); Ctrl-P is the chat. With a script on standard
// input its bytes are the keys (a line end counts as Enter).
bool LocalKeyPressed(Context& ctx, int& key, bool& extended);
constexpr int ShellScanCode = 0x78;

}  // namespace kavel
