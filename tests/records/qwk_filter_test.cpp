// The character filter of the text stored in QWK blocks.
#include <gtest/gtest.h>

#include "door/records/qwk_format.h"

namespace kavel {
namespace {

// On request, bytes from 80h up become '~', except that E3h, the QWK line end, stays and FEh turns
// into '*'. E2h and E4h check that only E3h itself is spared.
TEST(QwkFilter, ControlBytesAlwaysPlainCharactersOnRequest) {
  struct Case {
    unsigned char in;
    char normal, plain;
  } cases[] = {
      {0x00, '~', '~'}, {0x18, '~', '~'}, {0x1A, '~', '~'}, {'A', 'A', 'A'},
      {0x7F, 0x7F, 0x7F}, {0x80, '\x80', '~'}, {0xE2, '\xE2', '~'}, {0xE3, '\xE3', '\xE3'},
      {0xE4, '\xE4', '~'}, {0xFD, '\xFD', '~'}, {0xFE, '\xFE', '*'}, {0xFF, '\xFF', '~'},
  };
  for (const Case& c : cases) {
    // Where char is signed, 80h and above arrive as negative values, so the filter must not take
    // them for control bytes.
    EXPECT_EQ(FilterQwkChar(static_cast<char>(c.in), false), c.normal) << int(c.in);
    EXPECT_EQ(FilterQwkChar(static_cast<char>(c.in), true), c.plain) << int(c.in);
  }
}

}  // namespace
}  // namespace kavel
