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
