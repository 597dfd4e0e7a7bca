// CP437's line and block characters for terminals without Unicode: the
// VT100 alternate-character-set keys that curses maps to the terminal's own
// line drawing (or to its ASCII fallbacks), and plain ASCII stand-ins.
#include <langinfo.h>

#include <cstring>

#include "platform/cp437.h"

namespace kavel {

namespace {

// Bytes B0h-DFh: shades, single, double and mixed lines, blocks.
constexpr char LineKeys[] =
    "aaaxuuuk"   // B0-B7: ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    "kuxkjjjk"   // B8-BF: ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "mvwtqnttt"  // C0-C8: └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚
    "lvwtqnvv"   // C9-D0: ╔ ╩ ╦ ╠ ═ ╬ ╧ ╨
    "wwmmllnn"   // D1-D8: ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪
    "jl00000";   // D9-DF: ┘ ┌ █ ▄ ▌ ▐ ▀

constexpr char Accented[] = "CueaaaaceeeiiiAAEaAooouuyOUc$Y?faiounN";  // 80h-A5h

}  // namespace

char Cp437LineDrawingKey(uint8_t byte) {
  if (byte >= 0xB0 && byte <= 0xDF) return LineKeys[byte - 0xB0];
  switch (byte) {
    case 0x9C: return '}';  // £
    case 0xE3: return '{';  // π
    case 0xF1: return 'g';  // ±
    case 0xF2: return 'z';  // ≥
    case 0xF3: return 'y';  // ≤
    case 0xF8: return 'f';  // °
    case 0xF9:
    case 0xFA:
    case 0xFE: return '~';  // bullets and the small square
    default: return 0;
  }
}

char Cp437AsciiSubstitute(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0) return ' ';
  if (byte < 0x20 || byte == 0x7F) return '*';
  if (byte <= 0xA5) return Accented[byte - 0x80];
  switch (Cp437LineDrawingKey(byte)) {
    case 'q': return '-';
    case 'x': return '|';
    case 'a': return ':';
    case '0': return '#';
    case '~': return 'o';
    case 0: return '?';
    default: return byte >= 0xB0 && byte <= 0xDF ? '+' : '?';
  }
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace kavel
