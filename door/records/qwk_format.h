// The QWK packet's block format, shared by the packet writer and the reply
// reader: 128-byte blocks, the header block's fields, the line end and the
// character filter of stored text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

inline constexpr size_t QwkBlockSize = 128;
inline constexpr char QwkLineEnd = '\xE3';
inline constexpr uint8_t QwkActiveMessage = 0xE1;
inline constexpr char MessagesDatName[] = "MESSAGES.DAT";
// Block 1, padded with spaces to 128 bytes.
inline constexpr std::string_view QwkLeadingText =
    "Produced by Qmail...Copyright (c) 1987 by Sparkware.  All Rights Reserved       "
    "Above for Compatibility with Qmail";
// Longest text line the door handles, as the host's strings are.
inline constexpr size_t QwkLongestLine = 255;

// A header block's fields as stored: the text fields at their full width
// (space-padded), the numbers binary.
struct QwkHeader {
  char Status = ' ';
  std::string Number;
  std::string Date;       // MM-DD-YY
  std::string Time;       // HH:MM
  std::string To;
  std::string From;
  std::string Subject;
  std::string Password;
  std::string Reference;
  std::string Blocks;     // including the header block
  uint8_t Active = QwkActiveMessage;
  uint16_t Conference = 0;
  uint16_t LogicalNumber = 0;
};
// Text fields are space-padded or cut to their width.
void EncodeQwkHeader(const QwkHeader& header, uint8_t* block);
// The Blocks field alone, the QwkBlockCountWidth bytes at QwkBlockCountAt
// of `block` (the rest untouched): a writer completes a header with it.
inline constexpr size_t QwkBlockCountAt = 116;
inline constexpr size_t QwkBlockCountWidth = 6;
void EncodeQwkBlockCount(const QwkHeader& header, uint8_t* block);
void DecodeQwkHeader(const uint8_t* block, QwkHeader& header);

// The character filter of every text byte stored (also used by the reply
// poster): 00h, 18h and 1Ah become "~"; a conference asking for plain
// characters also turns 80h-FDh and FFh into "~" and FEh into "*". 0xE3 is
// never changed.
char FilterQwkChar(char c, bool plainCharacters);

}  // namespace kavel
