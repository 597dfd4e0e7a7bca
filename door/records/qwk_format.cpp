/*
 * Maps a message header to its 128-byte block and back through one field table, and filters text
 * one character at a time.
 */
#include "door/records/qwk_format.h"

#include "door/records/record_layout.h"

namespace kavel {

namespace {

using namespace layout;
using Q = QwkHeader;
// Named separately so that the full encoder and EncodeQwkBlockCount share one definition; it fills
// bytes 116 to 121, right before Active.
constexpr Field<Q> BlockCountField = Padded(QwkBlockCountAt, QwkBlockCountWidth, &Q::Blocks);
constexpr auto QwkHeaderFields = Fields<Q>(
    Char(0, &Q::Status),
    Padded(1, 7, &Q::Number),
    Padded(8, 8, &Q::Date),
    Padded(16, 5, &Q::Time),
    Padded(21, 25, &Q::To),
    Padded(46, 25, &Q::From),
    Padded(71, 25, &Q::Subject),
    Padded(96, 12, &Q::Password),
    Padded(108, 8, &Q::Reference),
    BlockCountField,
    Byte(122, &Q::Active),
    Word(123, &Q::Conference),
    Word(125, &Q::LogicalNumber),
    Space(127, 1));
static_assert(FillsRecord(QwkHeaderFields, QwkBlockSize));

}  // namespace

void EncodeQwkHeader(const QwkHeader& h, uint8_t* block) { EncodeFields(QwkHeaderFields, h, block); }

void EncodeQwkBlockCount(const QwkHeader& h, uint8_t* block) { EncodeField(BlockCountField, h, block); }

void DecodeQwkHeader(const uint8_t* block, QwkHeader& h) { DecodeFields(QwkHeaderFields, block, h); }

char FilterQwkChar(char c, bool plainCharacters) {
  auto b = static_cast<uint8_t>(c);
  if (b == 0x00 || b == 0x18 || b == 0x1A) return '~';
  // E3h is exempt because it is QwkLineEnd: replacing it would run stored lines together. With
  // plain characters on, 41h stays, C4h becomes "~" and FEh becomes "*".
  if (!plainCharacters || b < 0x80 || b == 0xE3) return c;
  return b == 0xFE ? '*' : '~';
}

}  // namespace kavel
