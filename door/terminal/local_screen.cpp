/*
 * Keeps the local picture as a grid of cells with a cursor, and passes it to whichever display was
 * chosen. EnsureLocalScreen makes that choice and the other functions act on the stored result.
 * Text and control characters change the grid and go to the transcript at once, while curses is
 * drawn from the whole grid by a later ScreenRefresh. The cursor counts from 1 and the cells from
 * 0, hence the subtractions. Key input follows the same choice of display.
 */
#include "door/terminal/local_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "door/core/context.h"
#include "door/line/serial_port.h"
#include "door/terminal/curses_screen.h"
#include "door/terminal/transcript.h"

namespace kavel {

namespace {

// Makes no range check, so callers must pass a 0-based place inside the grid: column 3 of row 2 is
// cell 163.
ScreenCell& Cell(Context& ctx, int col, int row) {
  return ctx.terminal.Screen[static_cast<size_t>(row * ScreenCols + col)];
}

// Moves rows up within the mirror only, so the status row below it stays put. The copy runs
// forwards, which the overlap needs because each row goes to a lower place.
void ScrollMirror(Context& ctx) {
  auto& s = ctx.terminal.Screen;
  std::copy(s.begin() + ScreenCols, s.begin() + MirrorRows * ScreenCols, s.begin());
  for (int c = 0; c < ScreenCols; ++c)
    Cell(ctx, c, MirrorRows - 1) = ScreenCell{' ', ctx.terminal.Ansi.TextAttr};
}

// Cells are filled linearly; nothing is written past the last cell.
// True when a cell changed.
bool PutCells(Context& ctx, int col, int row, uint8_t attr, std::string_view text) {
  // Must come before the casts, which would turn a negative place into a huge one.
  if (col < 0 || row < 0) return false;
  bool changed = false;
  size_t pos = static_cast<size_t>(row) * ScreenCols + static_cast<size_t>(col);
  for (char c : text) {
    if (pos >= ctx.terminal.Screen.size()) break;
    ScreenCell cell{static_cast<uint8_t>(c), attr};
    ScreenCell& old = ctx.terminal.Screen[pos++];
    // Compared before the cell is overwritten; the result lets PutScreenText skip a redraw.
    changed |= old.Char != cell.Char || old.Attr != cell.Attr;
    old = cell;
  }
  return changed;
}

}  // namespace

void EnsureLocalScreen(Context& ctx) {
  auto& t = ctx.terminal;
  // Auto means not decided yet. Any other value is final, so calling this often costs nothing.
  if (t.Display != LocalDisplay::Auto) return;
  // With DOS_COM<n>=stdio the caller's line is our standard input and
  // output, so nothing of the local screen may reach them.
  if (!ctx.session.PrepackMode && PortIsStdio(ctx.session.Host.ComPort)) {
    t.Display = LocalDisplay::None;
    return;
  }
  // Without TERM there is no terminal description to draw with.
  const char* term = std::getenv("TERM");
  // CursesStart comes last, so it is tried only on a terminal with a TERM; if it fails, the
  // transcript is used.
  if (isatty(STDOUT_FILENO) && term && *term && CursesStart(ctx)) {
    t.Display = LocalDisplay::Curses;
    CursesDraw(ctx);
    return;
  }
  // A terminal that cannot show the grid gets the transcript; its
  // keyboard, or a script, types the local keys.
  t.Display = LocalDisplay::Transcript;
  t.LocalKeysFromStdin = true;
  StdinKeyByKey(ctx, true);
}

void PutScreenText(Context& ctx, int col, int row, uint8_t attr, std::string_view text) {
  EnsureLocalScreen(ctx);
  // The status row is rewritten on every output; redraw only for news.
  if (PutCells(ctx, col, row, attr, text)) ScreenRefresh(ctx);
}

void ScreenWriteText(Context& ctx, std::string_view text) {
  auto& t = ctx.terminal;
  PutCells(ctx, t.CursorCol - 1, t.CursorRow - 1, t.Ansi.TextAttr, text);
  // The cursor never passes column 80: ten characters from column 70 move it to 80, eleven leave
  // it at 70.
  if (t.CursorCol + static_cast<int>(text.size()) <= ScreenCols)
    t.CursorCol += static_cast<int>(text.size());
  TranscriptWrite(ctx, text);
}

// LF keeps the column and CR keeps the row, so a new line needs both. Other characters leave
// before the transcript write.
void ScreenControl(Context& ctx, char c) {
  auto& t = ctx.terminal;
  switch (c) {
    case '\a':
      if (t.Display == LocalDisplay::Curses) CursesBeep(ctx);
      return;  // a transcript has no sound
    case '\b':
      if (t.CursorCol > 1) --t.CursorCol;
      break;
    case '\n':
      if (t.CursorRow < MirrorRows)
        ++t.CursorRow;
      else
        ScrollMirror(ctx);
      break;
    case '\r':
      t.CursorCol = 1;
      break;
    default:
      return;
  }
  TranscriptWrite(ctx, std::string_view(&c, 1));
}

void ClearMirror(Context& ctx) {
  EnsureLocalScreen(ctx);
  auto& t = ctx.terminal;
  // Stops short of the status row, which survives a clear.
  std::fill(t.Screen.begin(), t.Screen.begin() + MirrorRows * ScreenCols,
            ScreenCell{' ', t.Ansi.TextAttr});
  t.CursorCol = 1;
  t.CursorRow = 1;
}

void ScreenEraseToEnd(Context& ctx) {
  auto& t = ctx.terminal;
  for (int c = t.CursorCol - 1; c < ScreenCols; ++c)
    Cell(ctx, c, t.CursorRow - 1) = ScreenCell{' ', t.Ansi.TextAttr};
}

void ScreenRefresh(Context& ctx) {
  // While curses is suspended the terminal belongs to another program and must not be drawn on.
  if (ctx.terminal.Display == LocalDisplay::Curses && !ctx.terminal.CursesSuspended)
    CursesDraw(ctx);
}

std::string ScreenRowText(const Context& ctx, int row) {
  std::string s;
  for (int c = 0; c < ScreenCols; ++c)
    s += static_cast<char>(ctx.terminal.Screen[static_cast<size_t>(row * ScreenCols + c)].Char);
  return s;
}

// There is one saved copy, so each Suspend needs its Resume before the next one.
void SuspendLocalScreen(Context& ctx) {
  auto& t = ctx.terminal;
  t.SavedScreen = t.Screen;
  t.SavedCursorCol = t.CursorCol;
  t.SavedCursorRow = t.CursorRow;
  if (t.Display == LocalDisplay::Curses) CursesSuspend(ctx);
  if (t.Display == LocalDisplay::Transcript) StdinKeyByKey(ctx, false);
}

void ResumeLocalScreen(Context& ctx) {
  auto& t = ctx.terminal;
  // Restored before CursesResume, so that it has the saved picture to draw. Changes made to the
  // grid in between are lost.
  t.Screen = t.SavedScreen;
  t.CursorCol = t.SavedCursorCol;
  t.CursorRow = t.SavedCursorRow;
  if (t.Display == LocalDisplay::Curses) CursesResume(ctx);
  if (t.Display == LocalDisplay::Transcript && t.LocalKeysFromStdin) StdinKeyByKey(ctx, true);
}

// Display keeps its value, so EnsureLocalScreen does not start a display again afterwards.
void EndLocalScreen(Context& ctx) {
  if (ctx.terminal.Display == LocalDisplay::Curses) CursesEnd(ctx);
  if (ctx.terminal.Display == LocalDisplay::Transcript) StdinKeyByKey(ctx, false);
}

bool LocalKeyPressed(Context& ctx, int& key, bool& extended) {
  auto& t = ctx.terminal;
  // Queued keys come first, in order, whatever the display. Both fields are read before the pop
  // removes the entry.
  if (!t.LocalKeys.empty()) {
    key = t.LocalKeys.front().Key;
    extended = t.LocalKeys.front().Extended;
    t.LocalKeys.pop_front();
    return true;
  }
  EnsureLocalScreen(ctx);
  // StdinReadKey has no way to report an extended key, so the flag is cleared for it here.
  extended = false;
  if (t.Display == LocalDisplay::Curses) return CursesReadKey(ctx, key, extended);
  if (t.Display == LocalDisplay::Transcript && t.LocalKeysFromStdin) return StdinReadKey(ctx, key);
  return false;
}

}  // namespace kavel
