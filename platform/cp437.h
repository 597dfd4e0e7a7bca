// Code page 437, the PC's character set, as Unicode: how the door's bytes
// look on a Linux terminal and in the plain transcript.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

// The Unicode code point of a CP437 byte; control bytes 01h-1Fh give the
// PC's screen glyphs (the smiley, the arrows, ...), 00h a blank.
char32_t Cp437ToUnicode(uint8_t byte);
std::string Utf8Encode(char32_t cp);
// Each byte to UTF-8; TAB, CR, LF and BS stay themselves.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace kavel

namespace kavel {

// For a terminal that cannot show Unicode (a locale that is not UTF-8):
// the VT100 line-drawing key of a CP437 line, block or symbol character
// ('q' for "─", 'x' for "│", 'l' for "┌", '0' for "█", ...; double lines
// as single ones), to draw through the terminal's alternate character set;
// 0 when it has none.
char Cp437LineDrawingKey(uint8_t byte);
// A plain ASCII stand-in for any CP437 byte: the byte itself below 80h
// (control glyphs as '*'), line characters as '-', '|' and '+', blocks as
// '#', shades as ':', accented letters as their base letter, else '?'.
char Cp437AsciiSubstitute(uint8_t byte);
// True when the LC_CTYPE locale in force encodes UTF-8.
bool LocaleIsUtf8();

}  // namespace kavel
