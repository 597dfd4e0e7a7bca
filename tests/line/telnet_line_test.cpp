// The port on a `telnet:` line: the door's offers, keys un-escaped,
// output escaped, answers on the line and nowhere else.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "door/core/context.h"
#include "door/line/serial_line.h"
#include "door/line/serial_port.h"
#include "tests/support/caller_harness.h"
#include "tests/support/door_context.h"
#include "tests/support/port_reading.h"
#include "tests/support/saved_environment.h"

namespace kavel {
namespace {

using namespace std::string_literals;
using test::CallerHarness;

const std::string Offers = "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00"s;

TEST(TelnetLineNameTest, TelnetStandsInFrontOfTheDescriptorForms) {
  struct Case {
    const char* value;
    LineKind kind;
    int readFd, writeFd;
    bool telnet;
  } cases[] = {
      {"telnet:fd:5", LineKind::Descriptor, 5, 5, true},
      {"telnet:fd:5,6", LineKind::Descriptor, 5, 6, true},
      {"telnet:stdio", LineKind::Stdio, 0, 1, true},
      {"fd:5", LineKind::Descriptor, 5, 5, false},
      {"stdio", LineKind::Stdio, 0, 1, false},
      {"telnet:/dev/ttyS0", LineKind::None, -1, -1, false},
      {"telnet:", LineKind::None, -1, -1, false},
      {"telnet:fd:x", LineKind::None, -1, -1, false},
      {"telnet:telnet:fd:5", LineKind::None, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LineSpec line = ParseLineName(c.value);
    EXPECT_EQ(line.Kind, c.kind);
    EXPECT_EQ(line.ReadFd, c.readFd);
    EXPECT_EQ(line.WriteFd, c.writeFd);
    EXPECT_EQ(line.Telnet, c.telnet);
  }
  // The local screen is kept off standard output there too.
  test::SavedEnvironment env;
  env.Set("DOS_COM3", "telnet:stdio");
  EXPECT_TRUE(PortIsStdio(3));
}

// Without "telnet:" nothing changes: no offers, every byte as it is, both
// ways.
TEST(PlainLineTest, TelnetBytesPassUnchangedOnTheOtherLines) {
  const std::string bytes = "\xff\xfb\x01\xff\xfd\x00\r\0\r\n\r\xff\xff\xfa\x18\xff\xf0"s;
  for (CallerHarness::Line kind : {CallerHarness::Line::Socket, CallerHarness::Line::Pty}) {
    SCOPED_TRACE(kind == CallerHarness::Line::Socket ? "socket" : "pseudo-terminal");
    CallerHarness caller(kind);
    test::SavedEnvironment env;
    env.Set("DOS_COM1", caller.DosCom());
    auto ctx = test::NewDoorContext();
    PortInit(*ctx);
    ASSERT_EQ(PortOpen(*ctx, 1, 0, 0, 1, 'N'), 0);
    for (char c : bytes) ASSERT_TRUE(PortWriteByte(*ctx, static_cast<uint8_t>(c)));
    ASSERT_TRUE(caller.WaitFor(bytes));
    EXPECT_EQ(caller.Received(), bytes);
    caller.Send(bytes);
    EXPECT_EQ(test::ReadFromPort(*ctx, bytes.size()), bytes);
    PortClose(*ctx, false);
  }
}

class TelnetPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("DOS_COM1", "telnet:" + caller.DosCom());
    ctx = test::NewDoorContext();
    PortInit(*ctx);
  }
  void TearDown() override { PortClose(*ctx, false); }

  int Open() { return PortOpen(*ctx, 1, 0, 0, 1, 'N'); }
  void Write(std::string_view text) {
    for (char c : text) ASSERT_TRUE(PortWriteByte(*ctx, static_cast<uint8_t>(c)));
  }
  // The next `count` bytes the caller receives (fewer after 3 s).
  std::string Next(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (caller.Received().size() < seen + count && std::chrono::steady_clock::now() < deadline) {
      PortTransmitCount(*ctx);
      caller.WaitFor("\x01\x02\x03", 5);
    }
    std::string got = caller.Received().substr(seen);
    seen = caller.Received().size();
    return got;
  }

  CallerHarness caller{CallerHarness::Line::Socket};
  test::SavedEnvironment env;
  std::unique_ptr<Context> ctx;
  size_t seen = 0;
};

TEST_F(TelnetPortTest, OffersFirstThenEscapedOutputAndUnescapedKeys) {
  ASSERT_EQ(Open(), 0);
  Write("Menu\r\xff\r\n");
  EXPECT_EQ(Next(Offers.size() + 10), Offers + "Menu\r\0\xff\xff\r\n"s);

  caller.Send("a\xff\xfb\x18" "b\r\0\xff\xfd\x01" "c\r\n"s);
  EXPECT_EQ(test::ReadFromPort(*ctx, 5), "ab\rc\r");
  EXPECT_EQ(Next(3), "\xff\xfe\x18");  // the terminal type is refused

  // The caller takes binary both ways: a CR goes as it is.
  caller.Send("\xff\xfd\x00\xff\xfb\x00z"s);
  EXPECT_EQ(test::ReadFromPort(*ctx, 1), "z");
  Write("\r");
  EXPECT_EQ(Next(1), "\r");
}

TEST_F(TelnetPortTest, CommandsAreNotCountedAsWaitingKeys) {
  ASSERT_EQ(Open(), 0);
  std::string nops;
  for (int i = 0; i < 3000; ++i) nops += "\xff\xf1";
  caller.Send(nops + "\xff\xfa\x18");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(PortReceivedCount(*ctx), 0u);
  uint8_t b;
  EXPECT_FALSE(PortReadByte(*ctx, b));
  // The caller leaves in the middle of a subnegotiation: no key, no carrier.
  caller.HangUp();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (PortCarrier(*ctx) && std::chrono::steady_clock::now() < deadline) PortReadByte(*ctx, b);
  EXPECT_FALSE(PortCarrier(*ctx));
  EXPECT_FALSE(PortReadByte(*ctx, b));
}

// A program run closes and reopens the port: the call's agreement stays,
// nothing is offered twice.
TEST_F(TelnetPortTest, ReopeningKeepsWhatWasAgreed) {
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Next(Offers.size()), Offers);
  caller.Send("\xff\xfd\x00k"s);
  EXPECT_EQ(test::ReadFromPort(*ctx, 1), "k");
  PortClose(*ctx, false);
  ASSERT_EQ(Open(), 0);
  Write("\r\xff");
  EXPECT_EQ(Next(3), "\r\xff\xff");
}

}  // namespace
}  // namespace kavel
