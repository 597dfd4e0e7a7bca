// Little-endian fields, and the length-prefixed string fields of the
// door's and the old control files: length byte, cut at the field's
// maximum, the rest of the field.
#include "door/records/bytes.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace kavel {
namespace {

TEST(Bytes, LittleEndianRoundTrip) {
  uint8_t b[8] = {};
  PutWord(b, 0, 0xBEEF);
  PutLong(b, 2, -2);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(b[1], 0xBE);
  EXPECT_EQ(GetWord(b, 0), 0xBEEF);
  EXPECT_EQ(GetLong(b, 2), -2);
  EXPECT_EQ(b[2], 0xFE);
  EXPECT_EQ(b[5], 0xFF);
}

TEST(PString, PutWritesLengthCutsAtMaxAndZeroesTheRest) {
  struct Case {
    const char* name;
    std::string text;
    std::string field;  // length byte and the `max` bytes after it
  };
  const Case cases[] = {
      {"shorter", "AB", std::string("\x02" "AB\0\0\0", 6)},
      {"exact", "ABCDE", "\x05" "ABCDE"},
      {"longer", "ABCDEFG", "\x05" "ABCDE"},
      {"empty", "", std::string(6, '\0')},
      {"high byte", "\xE3\x81", std::string("\x02\xE3\x81\0\0\0", 6)},
  };
  for (const Case& c : cases) {
    // One byte before and after the field shows that it stays inside.
    uint8_t buf[8];
    std::fill(std::begin(buf), std::end(buf), 0xA5);
    PutPString(buf, 1, 5, c.text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf) + 1, 6), c.field) << c.name;
    EXPECT_EQ(buf[0], 0xA5) << c.name;
    EXPECT_EQ(buf[7], 0xA5) << c.name;
  }
}

TEST(PString, GetTakesTheLengthByteButNeverMoreThanMax) {
  struct Case {
    const char* name;
    std::string field;
    std::string text;
  };
  const Case cases[] = {
      {"shorter", "\x02" "ABCDE", "AB"},
      {"exact", "\x05" "ABCDE", "ABCDE"},
      {"length above max", "\xFF" "ABCDE", "ABCDE"},
      {"zero length", std::string("\x00" "ABCDE", 6), ""},
      {"NUL kept", std::string("\x03" "A\0C" "DE", 6), std::string("A\0C", 3)},
  };
  for (const Case& c : cases) {
    const std::string record = "x" + c.field + "y";
    EXPECT_EQ(GetPString(reinterpret_cast<const uint8_t*>(record.data()), 1, 5), c.text) << c.name;
  }
}

}  // namespace
}  // namespace kavel
