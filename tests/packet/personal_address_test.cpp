// Whether a message is the caller's own (PERSONAL.NDX, the To field): by
// name in any case of a-z, or to every reader personally.
#include <gtest/gtest.h>

#include "tests/packet/packet_board.h"

namespace kavel::test {
namespace {

TEST(AddressedToCaller, ByNameInAnyCaseOrToEveryone) {
  PacketBoard b;  // the caller is JOHN DOE
  struct Case {
    const char* to;
    bool personal;
  } cases[] = {
      {"John Doe", true},       {"JOHN DOE", true},   {"jOhN dOe", true},
      {"John Doe ", false},     {"John Do", false},   {"", false},
      {"\x15" "All", true},     {"All", false},       {"JOHN\x81" "DOE", false},
  };
  for (const Case& c : cases) {
    MessageHeader h;
    h.To = c.to;
    EXPECT_EQ(AddressedToCaller(b.ctx, h), c.personal) << '"' << c.to << '"';
  }
  b.ctx.session.CallerToName = "J\x81RGEN";  // bytes above 7Fh compare as they are
  MessageHeader h;
  h.To = "j\x81rgen";
  EXPECT_TRUE(AddressedToCaller(b.ctx, h));
}

}  // namespace
}  // namespace kavel::test
