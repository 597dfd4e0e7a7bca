// Output to the caller's modem and the local screen. Every text the caller
// sees goes through SendText: the local screen interprets it and the modem
// gets a reduced copy (colour changes only when they change something).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

struct Context;

void SendText(Context& ctx, std::string_view text);
std::string ScreenFilter(Context& ctx, std::string_view text);
void PutScreenText(Context& ctx, int col, int row, uint8_t attr, std::string_view text);
void SendAt(Context& ctx, int row, int col, std::string_view text);
std::string RepeatChar(int count, char ch);
void SpinProgress(Context& ctx);
// SpinProgress for a long loop: turns only when the last turn is a fifth
// of a second ago, however often it is called.
void SpinProgressByTime(Context& ctx);
void ReleaseTimeSlice(Context& ctx);

// The local screen around an external program: Suspend saves the cells and
// the cursor and gives the terminal back (leaves ncurses); Resume puts the
// saved cells back and draws them again.
void SuspendLocalScreen(Context& ctx);
void ResumeLocalScreen(Context& ctx);
// Ends the local display for good (ncurses left, transcript flushed).
void EndLocalScreen(Context& ctx);
// Clears the mirror window (rows 1-24) and homes the cursor.
void ClearMirror(Context& ctx);
// The status row's frame as start-up draws it: blanks and the separators
// in columns 45, 47, 54, 57 and 72, in StatusAttr.
void DrawStatusFrame(Context& ctx);

// The local keyboard, without waiting. An ordinary key comes back as its
// byte; an extended key with its PC scan code and extended set. On a
// terminal the sysop's shell (the PC's Alt+1, scan code 78h) is F10 or
// Alt+1 (ESC then "1"); Ctrl-P is the chat. With a script on standard
// input its bytes are the keys (a line end counts as Enter).
bool LocalKeyPressed(Context& ctx, int& key, bool& extended);
constexpr int ShellScanCode = 0x78;

}  // namespace kavel
