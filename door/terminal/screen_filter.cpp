// The local screen's interpreter of the door's own ANSI sequences, and the
// reduced copy for the modem: sequences that change nothing on the
// caller's screen are dropped, colour sequences carry only what changes.
#include "door/terminal/screen_filter.h"

#include <algorithm>
#include <string>

#include "door/core/context.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/transcript.h"

namespace kavel {

namespace {

// Indexed by the ANSI colour code less 30 or 40. ANSI counts red as 1 and blue as 4, a PC
// attribute the other way round, so code 31 (red) gives 4 and 34 (blue) gives 1.
constexpr uint8_t AnsiToPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A decimal parameter; false when it is empty or holds anything else.
bool ParamNumber(std::string_view s, int& value) {
  // Five digits at most keep the value at 99999 or below, so the sum cannot overflow.
  if (s.empty() || s.size() > 5) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// A count left out or unreadable is one step: ESC[A moves up one row.
int CountParam(std::string_view s) {
  int v;
  return ParamNumber(s, v) ? v : 1;
}

// A place left out or unreadable is 0, which the H case clamps to 1.
int PlaceParam(std::string_view s) {
  int v;
  return ParamNumber(s, v) ? v : 0;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The Cur fields hold the colours in force as ANSI codes, the Attr fields the same as PC attribute
// bits; both must change together. From plain 37 on 40, "0;1;33" sends only ESC[1;33m, as the 0
// changes nothing.
void SgrFilter(Context& ctx, std::string_view params, std::string& modem) {
  AnsiState& a = ctx.terminal.Ansi;
  std::string out = "\x1b[";
  size_t start = 0;
  while (true) {
    size_t semi = params.find(';', start);
    std::string_view piece =
        params.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    int code;
    // An empty part counts as 0, so ESC[m is a reset.
    if (!ParamNumber(piece, code)) code = 0;
    if (code == 0) {
      if (!(a.CurFore == 37 && a.CurBack == 40 && a.CurBold == 0 && a.CurBlink == 0)) {
        out += "0;";
        a.CurFore = 37;
        a.CurBack = 40;
        a.CurBold = 0;
        a.CurBlink = 0;
        a.AttrFore = 7;
        a.AttrBack = 0;
        a.AttrBold = 0;
        a.AttrBlink = 0;
      }
    } else if (code == 1) {
      if (a.CurBold != 1) {
        out += "1;";
        a.CurBold = 1;
        a.AttrBold = 8;
      }
    } else if (code == 5) {
      if (a.CurBlink != 5) {
        out += "5;";
        a.CurBlink = 5;
        a.AttrBlink = 0x80;
      }
    } else if (code >= 30 && code <= 37) {
      if (code != a.CurFore) {
        out += std::string(piece) + ";";
        a.CurFore = static_cast<uint8_t>(code);
        a.AttrFore = AnsiToPcColour[code - 30];
      }
    } else if (code >= 40 && code <= 47) {
      if (code != a.CurBack) {
        out += std::string(piece) + ";";
        a.CurBack = static_cast<uint8_t>(code);
        a.AttrBack = AnsiToPcColour[code - 40];
      }
    }
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  // Two characters are the bare ESC[, so nothing changed and nothing is sent. Otherwise the last
  // ";" becomes the closing "m".
  if (out.size() > 2) {
    out.back() = 'm';
    modem += out;
  }
  // The parts share no bits, so adding them is enough: bold yellow on blue is 8 + 6 + 0 + 1 * 16 =
  // 1Eh.
  a.TextAttr = static_cast<uint8_t>(a.AttrBold + a.AttrFore + a.AttrBlink + a.AttrBack * 16);
}

}  // namespace

std::string ScreenFilter(Context& ctx, std::string_view text) {
  EnsureLocalScreen(ctx);
  auto& t = ctx.terminal;
  std::string modem;
  std::string pending;
  // Plain characters gather in `pending` and must be written before a control or sequence is
  // handled: they belong at the old cursor in the old colour, and the modem copy must keep the
  // order of the text.
  auto flush = [&] {
    if (pending.empty()) return;
    ScreenWriteText(ctx, pending);
    modem += pending;
    pending.clear();
  };

  std::string_view rest = text;
  while (!rest.empty()) {
    if (rest.size() < 2 || rest[0] != '\x1b' || rest[1] != '[') {
      char c = rest[0];
      rest.remove_prefix(1);
      if (c == '\a' || c == '\b' || c == '\n' || c == '\r') {
        flush();
        ScreenControl(ctx, c);
        modem += c;
      } else if (c == '\f') {
        pending.clear();  // the screen is cleared anyway
        ClearMirror(ctx);
        TranscriptWrite(ctx, "\f");
        modem += c;
      } else {
        pending += c;
      }
      continue;
    }

    flush();
    // Only these letters end a sequence. A new kind needs its letter here as well as a case below,
    // or the search runs on into the text after it.
    size_t end = rest.find_first_of("msuABCDHJK", 2);
    if (end == std::string_view::npos) break;  // unfinished: neither shown nor sent
    std::string_view seq = rest.substr(0, end + 1);
    std::string_view params = rest.substr(2, end - 2);
    rest.remove_prefix(end + 1);
    int& col = t.CursorCol;
    int& row = t.CursorRow;
    switch (seq.back()) {
      case 'm':
        SgrFilter(ctx, params, modem);
        break;
      case 's':
        // The place is saved already, so the caller's terminal need not hear of it again.
        if (t.Ansi.SavedCol == col && t.Ansi.SavedRow == row) break;
        t.Ansi.SavedCol = col;
        t.Ansi.SavedRow = row;
        modem += seq;
        break;
      case 'u':
        if (t.Ansi.SavedCol == col && t.Ansi.SavedRow == row) break;
        col = Clamp(t.Ansi.SavedCol, 1, ScreenCols);
        row = Clamp(t.Ansi.SavedRow, 1, MirrorRows);
        modem += seq;
        break;
      case 'A': {
        int n = CountParam(params);
        row = n < row ? row - n : 1;
        modem += seq;
        break;
      }
      case 'B':
        row = std::min(row + CountParam(params), MirrorRows);
        modem += seq;
        break;
      case 'C':
        col = std::min(col + CountParam(params), ScreenCols);
        modem += seq;
        break;
      case 'D': {
        int n = CountParam(params);
        // Tested before the column changes, and only a move that reaches column 1 counts: from
        // column 10, 9 steps back start the line over, 8 do not.
        if (col > 1 && n >= col - 1) TranscriptLineStart(ctx);
        col = n < col ? col - n : 1;
        modem += seq;
        break;
      }
      case 'H': {
        size_t semi = params.find(';');
        int r, c;
        if (semi != std::string_view::npos) {
          r = PlaceParam(params.substr(0, semi));
          c = PlaceParam(params.substr(semi + 1));
        } else {
          r = PlaceParam(params);
          c = 1;
        }
        // Compared before clamping, so a place outside the screen, or one left out (0), does not
        // count as the present one and is sent.
        if (r == row && c == col) break;
        row = Clamp(r, 1, MirrorRows);
        col = Clamp(c, 1, ScreenCols);
        modem += seq;
        break;
      }
      case 'J':
        // Other forms of J are neither carried out nor sent.
        if (params != "2") break;
        ClearMirror(ctx);
        modem += seq;
        break;
      case 'K':
        ScreenEraseToEnd(ctx);
        modem += seq;
        break;
    }
  }
  flush();
  TranscriptFlush(ctx);  // nothing held back past one output
  return modem;
}

}  // namespace kavel
