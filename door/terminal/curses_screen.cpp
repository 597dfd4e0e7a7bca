// The local screen on a Linux terminal: the 80 x 25 grid drawn with
// ncurses (PC attributes as colour pairs, code page 437 as Unicode; a
// smaller terminal shows the top left part), and the sysop's keys.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <cstdio>

#include "door/core/context.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/output.h"
#include "platform/cp437.h"

namespace kavel {

namespace {

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 grey) to the curses colour.
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool ColoursUsable(const Context& ctx) { return ctx.terminal.Curses && has_colors() && COLOR_PAIRS >= 64; }

// 64 pairs fit a terminal of 8 colours: grey on black, the PC's normal
// text, is pair 0 (the terminal's own white on black).
short PairFor(int fore, int back) { return static_cast<short>(((fore ^ 7) * 8) + back); }
short PairFor(uint8_t attr) { return PairFor(attr & 7, (attr >> 4) & 7); }

}  // namespace

bool CursesStart(Context& ctx) {
  std::setlocale(LC_CTYPE, "");
  SCREEN* s = newterm(nullptr, stdout, stdin);
  if (!s) return false;
  set_term(s);
  ctx.terminal.Curses = s;
  raw();
  noecho();
  nonl();
  nodelay(stdscr, TRUE);
  keypad(stdscr, TRUE);
  set_escdelay(50);
  if (has_colors() && start_color() == OK && COLOR_PAIRS >= 64) {
    for (int f = 0; f < 8; ++f)
      for (int b = 0; b < 8; ++b)
        if (PairFor(f, b) != 0) init_pair(PairFor(f, b), CursesColour[f], CursesColour[b]);
  }
  return true;
}

void CursesDraw(Context& ctx) {
  auto& t = ctx.terminal;
  if (!t.Curses || t.CursesSuspended) return;
  bool colour = ColoursUsable(ctx);
  int rows = LINES < ScreenRows ? LINES : ScreenRows;
  int cols = COLS < ScreenCols ? COLS : ScreenCols;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // The bottom right cell of a terminal cannot be written without
      // scrolling it.
      if (r == LINES - 1 && c == COLS - 1) continue;
      const ScreenCell& cell = t.Screen[static_cast<size_t>(r * ScreenCols + c)];
      wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.Char)), 0};
      attr_t a = A_NORMAL;
      if (cell.Attr & 0x08) a |= A_BOLD;
      if (cell.Attr & 0x80) a |= A_BLINK;
      short pair = 0;
      if (colour)
        pair = PairFor(cell.Attr);
      else if ((cell.Attr & 0x70) != 0)
        a |= A_REVERSE;  // status row and coloured backgrounds stay visible
      cchar_t cc;
      setcchar(&cc, wc, a, pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  if (t.CursorRow - 1 < rows && t.CursorCol - 1 < cols) move(t.CursorRow - 1, t.CursorCol - 1);
  refresh();
}

void CursesSuspend(Context& ctx) {
  auto& t = ctx.terminal;
  if (!t.Curses || t.CursesSuspended) return;
  def_prog_mode();
  endwin();
  std::fflush(stdout);
  t.CursesSuspended = true;
}

void CursesResume(Context& ctx) {
  auto& t = ctx.terminal;
  if (!t.Curses || !t.CursesSuspended) return;
  reset_prog_mode();
  t.CursesSuspended = false;
  clearok(curscr, TRUE);
  CursesDraw(ctx);
}

void CursesEnd(Context& ctx) {
  auto& t = ctx.terminal;
  if (!t.Curses) return;
  if (!t.CursesSuspended) endwin();
  delscreen(static_cast<SCREEN*>(t.Curses));
  t.Curses = nullptr;
  t.CursesSuspended = false;
  t.Display = LocalDisplay::None;
}

void CursesBeep(Context& ctx) {
  if (ctx.terminal.Curses && !ctx.terminal.CursesSuspended) beep();
}

bool CursesReadKey(Context& ctx, int& key, bool& extended) {
  auto& t = ctx.terminal;
  if (!t.Curses || t.CursesSuspended) return false;
  extended = false;
  int ch = getch();
  if (ch == ERR) return false;
  if (ch == 27) {
    // Alt+1 arrives as ESC "1"; an ESC with nothing behind it is a key.
    int next = getch();
    if (next == '1') {
      key = ShellScanCode;
      extended = true;
      return true;
    }
    if (next != ERR) ungetch(next);
    key = 27;
    return true;
  }
  if (ch == KEY_RESIZE) {
    clear();
    CursesDraw(ctx);
    return false;
  }
  if (ch == KEY_BACKSPACE) ch = '\b';
  if (ch == KEY_ENTER) ch = '\r';
  if (ch == KEY_F(10)) {
    key = ShellScanCode;
    extended = true;
    return true;
  }
  if (ch > 0xFF) {
    key = 0;  // another function key: ignored by the door
    extended = true;
    return true;
  }
  key = ch;
  return true;
}

}  // namespace kavel
