// The local screen on a Linux terminal: the 80 x 25 grid drawn with
// ncurses (PC attributes as colour pairs, code page 437 as Unicode; a
// smaller terminal shows the top left part), and the sysop's keys.
#include "door/terminal/curses_screen.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>

#include "door/core/context.h"
#include "door/terminal/local_screen.h"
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

// A terminal that cannot place the cursor (TERM=dumb, a printing
// terminal) cannot show the grid.
bool CanShowGrid() {
  const char* cup = tigetstr(const_cast<char*>("cup"));
  return cup && cup != reinterpret_cast<const char*>(-1) && *cup;
}

// The terminal row that shows a row of the grid (-1: none). A terminal
// with fewer rows shows the status row on its last row and above it the
// rows of the mirror that end with the cursor's.
int TerminalRow(const Context& ctx, int row) {
  if (LINES >= ScreenRows) return row;
  if (row == StatusRowIndex) return LINES - 1;
  int visible = LINES - 1;
  int top = std::clamp(ctx.terminal.CursorRow - visible, 0, MirrorRows - visible);
  return row >= top && row < top + visible ? row - top : -1;
}

// A CP437 character as its Unicode glyph, or, where the locale cannot
// carry that, through the terminal's line-drawing set or as plain ASCII.
void PutCell(int row, int col, uint8_t ch, attr_t a, short pair, bool unicode) {
  if (unicode || (ch >= 0x20 && ch < 0x7F)) {
    wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(ch)), 0};
    cchar_t cc;
    setcchar(&cc, wc, a, pair, nullptr);
    mvadd_wch(row, col, &cc);
    return;
  }
  char key = Cp437LineDrawingKey(ch);
  chtype glyph = key ? NCURSES_ACS(key) : static_cast<chtype>(static_cast<unsigned char>(Cp437AsciiSubstitute(ch)));
  mvaddch(row, col, glyph | a | COLOR_PAIR(pair));
}

// Enters the terminal's alternate screen again after endwin, so that what
// programs print while the door waits for them is gone with the door.
void KeepAlternateScreen() {
  const char* smcup = tigetstr(const_cast<char*>("smcup"));
  if (smcup && smcup != reinterpret_cast<const char*>(-1)) putp(smcup);
}

}  // namespace

bool CursesStart(Context& ctx) {
  std::setlocale(LC_CTYPE, "");
  SCREEN* s = newterm(nullptr, stdout, stdin);
  if (!s) return false;
  set_term(s);
  if (!CanShowGrid() || LINES < 2) {
    endwin();
    delscreen(s);
    return false;
  }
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
  bool unicode = LocaleIsUtf8();
  int cols = COLS < ScreenCols ? COLS : ScreenCols;
  if (LINES < ScreenRows) erase();  // the rows shown move with the cursor
  for (int r = 0; r < ScreenRows; ++r) {
    int tr = TerminalRow(ctx, r);
    if (tr < 0) continue;
    for (int c = 0; c < cols; ++c) {
      // The bottom right cell of a terminal cannot be written without
      // scrolling it.
      if (tr == LINES - 1 && c == COLS - 1) continue;
      const ScreenCell& cell = t.Screen[static_cast<size_t>(r * ScreenCols + c)];
      attr_t a = A_NORMAL;
      if (cell.Attr & 0x08) a |= A_BOLD;
      if (cell.Attr & 0x80) a |= A_BLINK;
      short pair = 0;
      if (colour)
        pair = PairFor(cell.Attr);
      else if ((cell.Attr & 0x70) != 0)
        a |= A_REVERSE;  // status row and coloured backgrounds stay visible
      PutCell(tr, c, cell.Char, a, pair, unicode);
    }
  }
  if (COLS < ScreenCols) {
    // Too narrow for the rows the door writes: say so where the status
    // row would be.
    std::string note = "Local screen needs 80x25, this terminal is " + std::to_string(COLS) + "x" +
                       std::to_string(LINES);
    mvaddnstr(LINES - 1, 0, note.c_str(), COLS - 1);
    clrtoeol();
  }
  int cursorRow = TerminalRow(ctx, t.CursorRow - 1);
  if (cursorRow >= 0 && t.CursorCol - 1 < cols) move(cursorRow, t.CursorCol - 1);
  refresh();
}

void CursesSuspend(Context& ctx) {
  auto& t = ctx.terminal;
  if (!t.Curses || t.CursesSuspended) return;
  def_prog_mode();
  endwin();
  KeepAlternateScreen();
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
  if (t.CursesSuspended) reset_prog_mode();
  // Without an alternate screen to leave, the grid (status row and all)
  // would stay under the shell's prompt.
  clear();
  refresh();
  endwin();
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
