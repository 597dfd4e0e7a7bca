// MESSAGE.CTL records read and changed in place: the reply link touches
// its slot only, and the duplicate check compares the text fields only.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "door/records/message_header.h"

namespace kavel {
namespace {

std::vector<uint8_t> DistinctHeader() {
  std::vector<uint8_t> r(MessageHeaderSize);
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(i + 1);
  return r;
}

TEST(StoredHeader, ReplyLinkFillsTheFirstEmptySlotAndNothingElse) {
  std::vector<uint8_t> r = DistinctHeader();
  r[122] = r[123] = 0;  // second slot empty, first and third used
  const std::vector<uint8_t> before = r;
  ASSERT_TRUE(LinkReplyInPlace(r.data(), 0x1234));
  for (size_t i = 0; i < r.size(); ++i) {
    if (i == 122 || i == 123) continue;
    EXPECT_EQ(r[i], before[i]) << "byte " << i;
  }
  EXPECT_EQ(r[122], 0x34);
  EXPECT_EQ(r[123], 0x12);

  // All three used: no link, no change.
  const std::vector<uint8_t> full = r;
  EXPECT_FALSE(LinkReplyInPlace(r.data(), 7));
  EXPECT_EQ(r, full);
}

TEST(StoredHeader, NumberAndDeletedByteAsStored) {
  std::vector<uint8_t> r = DistinctHeader();
  r[1] = 0xF4, r[2] = 0x01;  // 500
  EXPECT_EQ(StoredNumber(r.data()), 500);
  r[1] = 0xFF, r[2] = 0xFF;
  EXPECT_EQ(StoredNumber(r.data()), -1);
  EXPECT_TRUE(StoredDeleted(r.data()));
  r[0] = 0;
  EXPECT_FALSE(StoredDeleted(r.data()));
}

TEST(StoredHeader, SameTextFieldsLooksAtFromToSubjectDateAndTimeOnly) {
  struct Case {
    size_t Byte;
    bool Same;
  };
  // First and last byte of each text field, and bytes beside them.
  const Case cases[] = {{3, false},   {33, false},  {34, false}, {64, false}, {65, false},
                        {95, false},  {96, false},  {104, false}, {107, false}, {112, false},
                        {0, true},    {1, true},    {2, true},   {105, true}, {106, true},
                        {113, true},  {114, true},  {120, true}, {127, true}};
  const std::vector<uint8_t> a = DistinctHeader();
  for (const Case& c : cases) {
    std::vector<uint8_t> b = a;
    b[c.Byte] ^= 0x80;
    EXPECT_EQ(SameTextFields(a.data(), b.data()), c.Same) << "byte " << c.Byte;
  }
}

}  // namespace
}  // namespace kavel
