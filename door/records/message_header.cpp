/*
 * Converts the 128-byte message header and also reads or patches single fields inside a stored
 * record. The in-place functions take their offsets from the same field table as the full codec,
 * so a layout change reaches both. The rest builds the host's date and time texts and works out a
 * weekday from such a date.
 */
#include <cstdio>
#include <cstring>

#include "door/records/message_header.h"
#include "door/records/record_layout.h"
#include "door/records/text_helpers.h"

namespace kavel {

namespace {

using namespace layout;
using H = MessageHeader;
// Named for the readers of stored records in place.
constexpr Field<H> DeletedField = Byte(0, &H::Deleted);
constexpr Field<H> NumberField = Int16(1, &H::Number);
constexpr Field<H> RepliesField = Int16x3(120, &H::Replies);
constexpr auto HeaderFields = Fields<H>(
    DeletedField,
    NumberField,
    Text(3, 31, &H::From),
    Text(34, 31, &H::To),
    Text(65, 31, &H::Subject),
    Text(96, 9, &H::Date),
    Int16(105, &H::Net),
    Text(107, 6, &H::Time),
    Byte(113, &H::DayOfWeek),
    Word(114, &H::Spare),
    Int16(116, &H::Node),
    Byte(118, &H::Privacy),
    Byte(119, &H::Status),
    RepliesField,
    Word(126, &H::ReplyTo));
static_assert(FillsRecord(HeaderFields, MessageHeaderSize));

// Two digits with a blank instead of a leading zero.
std::string BlankPadded(int v) {
  // The remainder keeps the number to two digits, which fit the buffer with their NUL.
  char buf[4];
  std::snprintf(buf, sizeof buf, "%2d", v % 100);
  return buf;
}

std::string TwoDigits(int v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

}  // namespace

void DecodeMessageHeader(const uint8_t* r, MessageHeader& h) { DecodeFields(HeaderFields, r, h); }

void EncodeMessageHeader(const MessageHeader& h, uint8_t* r) { EncodeFields(HeaderFields, h, r); }

// Any value but 0 counts as deleted, although MarkDeletedInPlace writes 1.
bool StoredDeleted(const uint8_t* record) { return GetByte(record, DeletedField.Offset) != 0; }

void MarkDeletedInPlace(uint8_t* record) { PutByte(record, DeletedField.Offset, 1); }

int16_t StoredNumber(const uint8_t* record) { return GetInt16(record, NumberField.Offset); }

// Compares the full field widths, so bytes behind a text's end count too: two headers that read
// alike can still differ here.
bool SameTextFields(const uint8_t* a, const uint8_t* b) {
  for (const Field<H>& f : HeaderFields)
    if (f.Kind == FieldKind::Text && std::memcmp(a + f.Offset, b + f.Offset, f.Width) != 0)
      return false;
  return true;
}

// Covers the same bytes as SameTextFields, and the two must stay in step. Different records can
// share a hash, so a match still needs that comparison.
uint64_t TextFieldsHash(const uint8_t* record) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const Field<H>& f : HeaderFields)
    if (f.Kind == FieldKind::Text)
      for (size_t i = 0; i < f.Width; ++i) {
        h ^= record[f.Offset + i];
        h *= 1099511628211ull;
      }
  return h;
}

// The slots lie at offsets 120, 122 and 124, and 0 marks an empty one. A `number` of 0 would
// therefore leave its slot free, and a repeated number takes a second slot.
bool LinkReplyInPlace(uint8_t* record, int16_t number) {
  for (size_t slot = 0; slot < 3; ++slot) {
    const size_t at = RepliesField.Offset + 2 * slot;
    if (GetInt16(record, at) != 0) continue;
    PutInt16(record, at, number);
    return true;
  }
  return false;
}

// 5 March 2024 becomes " 3-05-24".
std::string HostDateText(const std::tm& t) {
  return BlankPadded(t.tm_mon + 1) + "-" + TwoDigits(t.tm_mday) + "-" + TwoDigits(t.tm_year % 100);
}

std::string HostTimeText(const std::tm& t) {
  return BlankPadded(t.tm_hour) + ":" + TwoDigits(t.tm_min);
}

uint8_t DayOfWeek(std::string_view date) {
  int month = TextNumber(date.substr(0, 2));
  // The length tests matter because substr throws when its start lies past the end; a short date
  // yields 0 for the part it lacks.
  int day = date.size() > 3 ? TextNumber(date.substr(3, 2)) : 0;
  int yy = date.size() > 6 ? TextNumber(date.substr(6, 2)) : 0;
  int year = yy < 80 ? 2000 + yy : 1900 + yy;
  // Zeller's congruence: January and February count as months 13 and 14
  // of the year before; h = 0 is Saturday.
  if (month < 3) {
    month += 12;
    year -= 1;
  }
  int k = year % 100, j = year / 100;
  // For 1 January 2000 the month is 13 and the year 1999: 1 + 36 + 99 + 24 + 4 + 95 = 259, which
  // leaves 0, a Saturday.
  int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;
  if (h < 0) h += 7;
  // Turns Zeller's count, where Saturday is 0 and Sunday 1, into 1 for Sunday up to 7 for
  // Saturday.
  return static_cast<uint8_t>((h + 6) % 7 + 1);
}

}  // namespace kavel
