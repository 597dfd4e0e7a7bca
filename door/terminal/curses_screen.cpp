// The local screen on a Linux terminal: the 80 x 25 grid drawn with
// ncurses (PC attributes as colour pairs, code page 437 as Unicode; a
// smaller terminal shows the top left part), and the sysop's keys.
#include "door/terminal/curses_screen.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1  // every call goes through the library loaded below
#include <curses.h>
#include <dlfcn.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>

#include "door/core/context.h"
#include "door/terminal/local_screen.h"
#include "platform/cp437.h"

namespace kavel {

namespace {

// The curses library is loaded when the local screen first needs it: a
// run without a terminal (a prepack run from cron, a caller on a socket)
// neither loads it nor needs it installed.
struct CursesLibrary {
  decltype(&::beep) beep;
  decltype(&::clear) clear;
  decltype(&::clearok) clearok;
  decltype(&::def_prog_mode) def_prog_mode;
  decltype(&::delscreen) delscreen;
  decltype(&::endwin) endwin;
  decltype(&::erase) erase;
  decltype(&::has_colors) has_colors;
  decltype(&::init_pair) init_pair;
  decltype(&::keypad) keypad;
  decltype(&::move) move;
  decltype(&::newterm) newterm;
  decltype(&::nodelay) nodelay;
  decltype(&::noecho) noecho;
  decltype(&::nonl) nonl;
  decltype(&::putp) putp;
  decltype(&::raw) raw;
  decltype(&::refresh) refresh;
  decltype(&::reset_prog_mode) reset_prog_mode;
  decltype(&::set_escdelay) set_escdelay;
  decltype(&::set_term) set_term;
  decltype(&::setcchar) setcchar;
  decltype(&::start_color) start_color;
  decltype(&::tigetstr) tigetstr;
  decltype(&::ungetch) ungetch;
  decltype(&::wadd_wch) wadd_wch;
  decltype(&::waddch) waddch;
  decltype(&::waddnstr) waddnstr;
  decltype(&::wclrtoeol) wclrtoeol;
  decltype(&::wgetch) wgetch;
  decltype(&::wmove) wmove;
  WINDOW** stdscr;
  WINDOW** curscr;
  int* LINES;
  int* COLS;
  int* COLOR_PAIRS;
  chtype* acs_map;
};

template <class T>
bool Take(void* library, const char* name, T& to) {
  to = reinterpret_cast<T>(dlsym(library, name));
  return to != nullptr;
}

// The library, or null when it cannot be loaded (the door then keeps to
// its plain transcript).
const CursesLibrary* Curses() {
  static const CursesLibrary* loaded = [] () -> const CursesLibrary* {
    void* l = dlopen("libncursesw.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!l) return nullptr;
    static CursesLibrary c;
    const bool all =
        Take(l, "beep", c.beep) && Take(l, "clear", c.clear) && Take(l, "clearok", c.clearok) &&
        Take(l, "def_prog_mode", c.def_prog_mode) && Take(l, "delscreen", c.delscreen) &&
        Take(l, "endwin", c.endwin) && Take(l, "erase", c.erase) && Take(l, "has_colors", c.has_colors) &&
        Take(l, "init_pair", c.init_pair) && Take(l, "keypad", c.keypad) && Take(l, "move", c.move) &&
        Take(l, "newterm", c.newterm) && Take(l, "nodelay", c.nodelay) && Take(l, "noecho", c.noecho) &&
        Take(l, "nonl", c.nonl) && Take(l, "putp", c.putp) && Take(l, "raw", c.raw) &&
        Take(l, "refresh", c.refresh) && Take(l, "reset_prog_mode", c.reset_prog_mode) &&
        Take(l, "set_escdelay", c.set_escdelay) && Take(l, "set_term", c.set_term) &&
        Take(l, "setcchar", c.setcchar) && Take(l, "start_color", c.start_color) &&
        Take(l, "tigetstr", c.tigetstr) && Take(l, "ungetch", c.ungetch) && Take(l, "wadd_wch", c.wadd_wch) &&
        Take(l, "waddch", c.waddch) && Take(l, "waddnstr", c.waddnstr) && Take(l, "wclrtoeol", c.wclrtoeol) &&
        Take(l, "wgetch", c.wgetch) && Take(l, "wmove", c.wmove) && Take(l, "stdscr", c.stdscr) &&
        Take(l, "curscr", c.curscr) && Take(l, "LINES", c.LINES) && Take(l, "COLS", c.COLS) &&
        Take(l, "COLOR_PAIRS", c.COLOR_PAIRS) && Take(l, "acs_map", c.acs_map);
    return all ? &c : nullptr;
  }();
  return loaded;
}

// The library once CursesStart has loaded it.
const CursesLibrary& C() { return *Curses(); }

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 grey) to the curses colour.
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool ColoursUsable(const Context& ctx) { return ctx.terminal.Curses && C().has_colors() && *C().COLOR_PAIRS >= 64; }

// 64 pairs fit a terminal of 8 colours: grey on black, the PC's normal
// text, is pair 0 (the terminal's own white on black).
short PairFor(int fore, int back) { return static_cast<short>(((fore ^ 7) * 8) + back); }
short PairFor(uint8_t attr) { return PairFor(attr & 7, (attr >> 4) & 7); }

// A terminal that cannot place the cursor (TERM=dumb, a printing
// terminal) cannot show the grid.
bool CanShowGrid() {
  const char* cup = C().tigetstr(const_cast<char*>("cup"));
  return cup && cup != reinterpret_cast<const char*>(-1) && *cup;
}

// The terminal row that shows a row of the grid (-1: none). A terminal
// with fewer rows shows the status row on its last row and above it the
// rows of the mirror that end with the cursor's.
int TerminalRow(const Context& ctx, int row) {
  const int lines = *C().LINES;
  if (lines >= ScreenRows) return row;
  if (row == StatusRowIndex) return lines - 1;
  int visible = lines - 1;
  int top = std::clamp(ctx.terminal.CursorRow - visible, 0, MirrorRows - visible);
  return row >= top && row < top + visible ? row - top : -1;
}

// A CP437 character as its Unicode glyph, or, where the locale cannot
// carry that, through the terminal's line-drawing set or as plain ASCII.
void PutCell(int row, int col, uint8_t ch, attr_t a, short pair, bool unicode) {
  if (unicode || (ch >= 0x20 && ch < 0x7F)) {
    wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(ch)), 0};
    cchar_t cc;
    C().setcchar(&cc, wc, a, pair, nullptr);
    if (C().wmove(*C().stdscr, row, col) != ERR) C().wadd_wch(*C().stdscr, &cc);
    return;
  }
  char key = Cp437LineDrawingKey(ch);
  chtype glyph = key ? C().acs_map[static_cast<unsigned char>(key)]
                     : static_cast<chtype>(static_cast<unsigned char>(Cp437AsciiSubstitute(ch)));
  if (C().wmove(*C().stdscr, row, col) != ERR) C().waddch(*C().stdscr, glyph | a | (NCURSES_BITS(static_cast<chtype>(pair), 0) & A_COLOR));
}

// Enters the terminal's alternate screen again after endwin, so that what
// programs print while the door waits for them is gone with the door.
void KeepAlternateScreen() {
  const char* smcup = C().tigetstr(const_cast<char*>("smcup"));
  if (smcup && smcup != reinterpret_cast<const char*>(-1)) C().putp(smcup);
}

}  // namespace

bool CursesStart(Context& ctx) {
  if (!Curses()) return false;
  const CursesLibrary& c = C();
  std::setlocale(LC_CTYPE, "");
  SCREEN* s = c.newterm(nullptr, stdout, stdin);
  if (!s) return false;
  c.set_term(s);
  if (!CanShowGrid() || *c.LINES < 2) {
    c.endwin();
    c.delscreen(s);
    return false;
  }
  ctx.terminal.Curses = s;
  c.raw();
  c.noecho();
  c.nonl();
  c.nodelay(*c.stdscr, TRUE);
  c.keypad(*c.stdscr, TRUE);
  c.set_escdelay(50);
  if (c.has_colors() && c.start_color() == OK && *c.COLOR_PAIRS >= 64) {
    for (int f = 0; f < 8; ++f)
      for (int b = 0; b < 8; ++b)
        if (PairFor(f, b) != 0) c.init_pair(PairFor(f, b), CursesColour[f], CursesColour[b]);
  }
  return true;
}

void CursesDraw(Context& ctx) {
  auto& t = ctx.terminal;
  if (!t.Curses || t.CursesSuspended) return;
  bool colour = ColoursUsable(ctx);
  bool unicode = LocaleIsUtf8();
  const CursesLibrary& lib = C();
  const int lines = *lib.LINES, width = *lib.COLS;
  int cols = width < ScreenCols ? width : ScreenCols;
  if (lines < ScreenRows) lib.erase();  // the rows shown move with the cursor
  for (int r = 0; r < ScreenRows; ++r) {
    int tr = TerminalRow(ctx, r);
    if (tr < 0) continue;
    for (int c = 0; c < cols; ++c) {
      // The bottom right cell of a terminal cannot be written without
      // scrolling it.
      if (tr == lines - 1 && c == width - 1) continue;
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
  if (width < ScreenCols) {
    // Too narrow for the rows the door writes: say so where the status
    // row would be.
    std::string note = "Local screen needs 80x25, this terminal is " + std::to_string(width) + "x" +
                       std::to_string(lines);
    if (lib.wmove(*lib.stdscr, lines - 1, 0) != ERR) lib.waddnstr(*lib.stdscr, note.c_str(), width - 1);
    lib.wclrtoeol(*lib.stdscr);
  }
  int cursorRow = TerminalRow(ctx, t.CursorRow - 1);
  if (cursorRow >= 0 && t.CursorCol - 1 < cols) lib.move(cursorRow, t.CursorCol - 1);
  lib.refresh();
}

void CursesSuspend(Context& ctx) {
  auto& t = ctx.terminal;
  if (!t.Curses || t.CursesSuspended) return;
  C().def_prog_mode();
  C().endwin();
  KeepAlternateScreen();
  std::fflush(stdout);
  t.CursesSuspended = true;
}

void CursesResume(Context& ctx) {
  auto& t = ctx.terminal;
  if (!t.Curses || !t.CursesSuspended) return;
  C().reset_prog_mode();
  t.CursesSuspended = false;
  C().clearok(*C().curscr, TRUE);
  CursesDraw(ctx);
}

void CursesEnd(Context& ctx) {
  auto& t = ctx.terminal;
  if (!t.Curses) return;
  const CursesLibrary& c = C();
  if (t.CursesSuspended) c.reset_prog_mode();
  // Without an alternate screen to leave, the grid (status row and all)
  // would stay under the shell's prompt.
  c.clear();
  c.refresh();
  c.endwin();
  c.delscreen(static_cast<SCREEN*>(t.Curses));
  t.Curses = nullptr;
  t.CursesSuspended = false;
  t.Display = LocalDisplay::None;
}

void CursesBeep(Context& ctx) {
  if (ctx.terminal.Curses && !ctx.terminal.CursesSuspended) C().beep();
}

bool CursesReadKey(Context& ctx, int& key, bool& extended) {
  auto& t = ctx.terminal;
  if (!t.Curses || t.CursesSuspended) return false;
  extended = false;
  const CursesLibrary& c = C();
  int ch = c.wgetch(*c.stdscr);
  if (ch == ERR) return false;
  if (ch == 27) {
    // Alt+1 arrives as ESC "1"; an ESC with nothing behind it is a key.
    int next = c.wgetch(*c.stdscr);
    if (next == '1') {
      key = ShellScanCode;
      extended = true;
      return true;
    }
    if (next != ERR) c.ungetch(next);
    key = 27;
    return true;
  }
  if (ch == KEY_RESIZE) {
    c.clear();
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
