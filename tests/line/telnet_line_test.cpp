// The port on a `telnet:` line: the door's offers, keys un-escaped,
// output escaped, answers on the line and nowhere else; on each form a
// host hands the line over in (a socket, two pipes, a terminal).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <unistd.h>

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

std::string LineName(CallerHarness::Line kind) {
  switch (kind) {
    case CallerHarness::Line::Socket: return "Socket";
    case CallerHarness::Line::Pipes: return "Pipes";
    case CallerHarness::Line::Pty: return "PtyDevice";
    case CallerHarness::Line::PtyFd: return "PtyFd";
    default: return "Other";
  }
}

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
  for (CallerHarness::Line kind : {CallerHarness::Line::Socket, CallerHarness::Line::Pty, CallerHarness::Line::Pipes,
                                   CallerHarness::Line::PtyFd}) {
    SCOPED_TRACE(LineName(kind));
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

// The door's code run in this process on the line of the parameter.
class TelnetPortTest : public ::testing::TestWithParam<CallerHarness::Line> {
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
  // True once the caller got `text` (within 5 s); the door reads meanwhile.
  bool Answered(std::string_view text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!caller.WaitFor(text, 5)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      PortReceivedCount(*ctx);
    }
    seen = caller.Received().size();
    return true;
  }
  bool CarrierGoneWithin(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (PortCarrier(*ctx)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      usleep(1000);
    }
    return true;
  }

  CallerHarness caller{GetParam()};
  test::SavedEnvironment env;
  std::unique_ptr<Context> ctx;
  size_t seen = 0;
};

TEST_P(TelnetPortTest, OffersFirstThenEscapedOutputAndUnescapedKeys) {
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

TEST_P(TelnetPortTest, CommandsAreNotCountedAsWaitingKeys) {
  ASSERT_EQ(Open(), 0);
  std::string nops;
  for (int i = 0; i < 3000; ++i) nops += "\xff\xf1";
  // The refusal of the option after them shows the door has read them all.
  caller.Send(nops + "\xff\xfb\x18");
  ASSERT_TRUE(Answered("\xff\xfe\x18")) << caller.Received().size();
  EXPECT_EQ(PortReceivedCount(*ctx), 0u);
  uint8_t b;
  EXPECT_FALSE(PortReadByte(*ctx, b));
  // The caller leaves in the middle of a subnegotiation: no key, no carrier.
  caller.Send("\xff\xfa\x18");
  caller.HangUp();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (PortCarrier(*ctx) && std::chrono::steady_clock::now() < deadline) PortReadByte(*ctx, b);
  EXPECT_FALSE(PortCarrier(*ctx));
  EXPECT_FALSE(PortReadByte(*ctx, b));
}

// Both pipes' far ends closed, the master closed, the socket closed: the
// carrier is gone, and output after it neither waits nor stays queued.
TEST_P(TelnetPortTest, TheCallersHangUpIsACarrierLoss) {
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Next(Offers.size()), Offers);
  EXPECT_TRUE(PortCarrier(*ctx));
  caller.HangUp();
  EXPECT_TRUE(CarrierGoneWithin(5000));
  Write("after\xff\r");
  EXPECT_EQ(PortTransmitCount(*ctx), 0u);
  uint8_t b;
  EXPECT_FALSE(PortReadByte(*ctx, b));
  EXPECT_FALSE(PortCarrier(*ctx));
}

// A program run closes and reopens the port: the call's agreement stays,
// nothing is offered twice.
TEST_P(TelnetPortTest, ReopeningKeepsWhatWasAgreed) {
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Next(Offers.size()), Offers);
  caller.Send("\xff\xfd\x00k"s);
  EXPECT_EQ(test::ReadFromPort(*ctx, 1), "k");
  PortClose(*ctx, false);
  ASSERT_EQ(Open(), 0);
  Write("\r\xff");
  EXPECT_EQ(Next(3), "\r\xff\xff");
}

INSTANTIATE_TEST_SUITE_P(Lines, TelnetPortTest,
                         ::testing::Values(CallerHarness::Line::Socket, CallerHarness::Line::Pipes,
                                           CallerHarness::Line::PtyFd),
                         [](const auto& info) { return LineName(info.param); });

// `telnet:stdio` on a terminal: the door's standard input and output are
// the caller's pseudo-terminal (raw, as the host set it), which is also
// its controlling terminal, so the hang-up comes as SIGHUP as well.
TEST(TelnetStdioTerminalTest, KeysAndOutputPassTheCodecUntilTheCallerHangsUp) {
  CallerHarness caller(CallerHarness::Line::PtyStdio);
  caller.SetEnv("DOS_COM1", "telnet:stdio");
  caller.StartFunction([] {
    test::DoorContext ctx;
    PortInit(ctx);
    if (PortOpen(ctx, 1, 0, 0, 1, 'N') != 0) return 3;
    for (char c : "ready\r\xff>"s) PortWriteByte(ctx, static_cast<uint8_t>(c));
    // Each key comes back in brackets until the carrier goes.
    while (PortCarrier(ctx)) {
      uint8_t b;
      if (!PortReadByte(ctx, b)) {
        usleep(1000);
        continue;
      }
      for (uint8_t c : {uint8_t{'['}, b, uint8_t{']'}}) PortWriteByte(ctx, c);
    }
    return 7;
  });
  const std::string greeting = Offers + "ready\r\0\xff\xff>"s;
  ASSERT_TRUE(caller.WaitFor(greeting)) << caller.Received() << caller.Errors();
  EXPECT_EQ(caller.Received(), greeting);
  caller.Send("a\xff\xff" "b\r\0" "\xff\xfb\x18" "c\r\n"s);
  ASSERT_TRUE(caller.WaitFor("[c][\r\0]"s)) << caller.Received();
  std::string after = caller.Received().substr(greeting.size());
  const size_t refusal = after.find("\xff\xfe\x18");
  ASSERT_NE(refusal, std::string::npos) << after;
  after.erase(refusal, 3);
  EXPECT_EQ(after, "[a][\xff\xff][b][\r\0][c][\r\0]"s);
  caller.HangUp();
  int code = -1;
  ASSERT_TRUE(caller.WaitExit(10000, code)) << caller.Errors();
  EXPECT_EQ(code, 7) << caller.Errors();
}

}  // namespace
}  // namespace kavel
