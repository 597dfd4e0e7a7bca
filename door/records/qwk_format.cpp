#include "door/records/qwk_format.h"

#include <algorithm>
#include <cstring>

#include "door/records/bytes.h"

namespace kavel {

namespace {

void PutField(uint8_t* block, size_t off, size_t width, std::string_view text) {
  size_t n = std::min(width, text.size());
  std::memcpy(block + off, text.data(), n);
  std::memset(block + off + n, ' ', width - n);
}

std::string GetField(const uint8_t* block, size_t off, size_t width) {
  return std::string(reinterpret_cast<const char*>(block + off), width);
}

}  // namespace

void EncodeQwkHeader(const QwkHeader& h, uint8_t* block) {
  block[0] = static_cast<uint8_t>(h.Status);
  PutField(block, 1, 7, h.Number);
  PutField(block, 8, 8, h.Date);
  PutField(block, 16, 5, h.Time);
  PutField(block, 21, 25, h.To);
  PutField(block, 46, 25, h.From);
  PutField(block, 71, 25, h.Subject);
  PutField(block, 96, 12, h.Password);
  PutField(block, 108, 8, h.Reference);
  PutField(block, 116, 6, h.Blocks);
  block[122] = h.Active;
  PutWord(block, 123, h.Conference);
  PutWord(block, 125, h.LogicalNumber);
  block[127] = ' ';
}

void DecodeQwkHeader(const uint8_t* block, QwkHeader& h) {
  h.Status = static_cast<char>(block[0]);
  h.Number = GetField(block, 1, 7);
  h.Date = GetField(block, 8, 8);
  h.Time = GetField(block, 16, 5);
  h.To = GetField(block, 21, 25);
  h.From = GetField(block, 46, 25);
  h.Subject = GetField(block, 71, 25);
  h.Password = GetField(block, 96, 12);
  h.Reference = GetField(block, 108, 8);
  h.Blocks = GetField(block, 116, 6);
  h.Active = block[122];
  h.Conference = GetWord(block, 123);
  h.LogicalNumber = GetWord(block, 125);
}

char FilterQwkChar(char c, bool plainCharacters) {
  auto b = static_cast<uint8_t>(c);
  if (b == 0x00 || b == 0x18 || b == 0x1A) return '~';
  if (!plainCharacters || b < 0x80 || b == 0xE3) return c;
  return b == 0xFE ? '*' : '~';
}

}  // namespace kavel
