#include <gtest/gtest.h>

#include "door/records/bytes.h"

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

}  // namespace
}  // namespace kavel
