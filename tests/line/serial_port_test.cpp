/*
 * Drives the door's serial port calls against a caller on a socket, a pseudo-terminal or standard
 * input and output, and checks error codes, byte flow, carrier loss and closing. Where a fixture
 * test needs a caller, the harness makes the line, DOS_COM1 is set to its name, and the port is
 * opened last, because the open looks the name up. The port's state lives in a Context, and some
 * tests change its buffer sizes, time-out and status directly. The ring and stdio tests run the
 * door's side in a function handed to the harness, with a Context of its own, and learn the
 * outcome from its return value.
 */
#include "door/line/serial_port.h"
#include "tests/support/door_context.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "door/core/context.h"
#include "tests/support/caller_harness.h"
#include "tests/support/port_reading.h"
#include "tests/support/temp_dir.h"

namespace kavel {
namespace {

using test::CallerHarness;
using Clock = std::chrono::steady_clock;

// DOS_COM1 for the door code run in this process.
class ScopedComEnv {
 public:
  explicit ScopedComEnv(const std::string& value, int port = 1)
      : name_("DOS_COM" + std::to_string(port)) {
    // The last argument overwrites a value inherited from the shell. The destructor removes the
    // variable and does not bring that value back.
    setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedComEnv() { unsetenv(name_.c_str()); }

 private:
  std::string name_;
};

// The locals of a test body, the harness and the variable among them, are destroyed before
// TearDown runs. The final PortClose therefore has to cope with a caller that is gone, and with a
// port that is already closed or never opened.
class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = kavel::test::NewDoorContext();
    PortInit(*ctx);
  }
  void TearDown() override { PortClose(*ctx, false); }

  // Speed 0 and data bits 0 pass the argument checks and leave a terminal's own speed and
  // character size as they were.
  int Open(int port = 1) { return PortOpen(*ctx, port, 0, 0, 1, 'N'); }

  // Reads what the door received until `count` bytes came or 5 s passed.
  std::string ReadFromCaller(size_t count) { return test::ReadFromPort(*ctx, count); }

  // A failed ASSERT leaves this helper but not the test that called it, so tests still check what
  // the caller received.
  void WriteText(std::string_view text) {
    for (char c : text) ASSERT_TRUE(PortWriteByte(*ctx, static_cast<uint8_t>(c)));
  }

  // The loss may take a moment to reach this side, so the carrier is polled every 2 ms. The result
  // is false if it is still up at the deadline.
  bool CarrierGoneWithin(int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
      if (!PortCarrier(*ctx)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  std::unique_ptr<Context> ctx;
};

TEST_F(PortTest, OpenChecksArgumentsInTheDriversOrder) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  // Rows with several bad values pin the order of the checks: port, speed, data bits, stop bits,
  // parity. For example {5, 1, 1, 5, 'X'} is wrong throughout and gives 1 for the port, while {1,
  // 0, 8, 3, 'X'} gets as far as the stop bits and gives 4. Speed 50 with 4 data bits gives 3, so
  // 50 itself is accepted.
  struct Case {
    int port;
    uint32_t speed;
    int dataBits, stopBits;
    char parity;
    int expected;
  } cases[] = {
      {0, 0, 0, 1, 'N', 1},      {5, 0, 0, 1, 'N', 1},     {5, 1, 1, 5, 'X', 1},
      {1, 49, 0, 1, 'N', 2},     {1, 115201, 0, 1, 'N', 2}, {1, 50, 4, 1, 'N', 3},
      {1, 0, 9, 0, 'N', 3},      {1, 0, 8, 0, 'N', 4},     {1, 0, 8, 3, 'X', 4},
      {1, 0, 0, 2, 'X', 5},      {1, 0, 0, 1, 'M', 5},     {1, 115200, 5, 2, 'e', 0},
      {1, 50, 8, 1, '1', 0},     {1, 0, 0, 1, '0', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "port " << c.port << " speed " << c.speed << " bits "
                                    << c.dataBits << " stop " << c.stopBits << " parity "
                                    << c.parity);
    EXPECT_EQ(PortOpen(*ctx, c.port, c.speed, c.dataBits, c.stopBits, c.parity), c.expected);
    // Closing without a hang-up keeps the one socket usable for the rows that follow.
    PortClose(*ctx, false);
  }
}

TEST_F(PortTest, BufferSizesOutsideTheDriversRangeAreRefused) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  for (size_t bad : {size_t{0}, size_t{1}, size_t{32768}}) {
    ctx->external.ReceiveSize = bad;
    EXPECT_EQ(Open(), 6) << bad;
    // Back to a good size, so that the next refusal can come from the transmit size alone.
    ctx->external.ReceiveSize = 512;
    ctx->external.TransmitSize = bad;
    EXPECT_EQ(Open(), 6) << bad;
    ctx->external.TransmitSize = 512;
  }
  // The two ends of the accepted range, 2 and 32767, in a single open.
  ctx->external.ReceiveSize = 2;
  ctx->external.TransmitSize = 32767;
  EXPECT_EQ(Open(), 0);
}

TEST_F(PortTest, ALineThatIsNotThereDoesNotRespond) {
  test::TempDir dir;
  test::WriteFile(dir / "plain", "not a tty");
  // Duplicating and closing a descriptor yields a well-formed number that no longer refers to an
  // open file.
  int closedFd = dup(0);
  close(closedFd);
  // A missing path, a file that is no terminal, three malformed descriptor names and a closed
  // descriptor all give the same code, 8.
  for (std::string value : {dir / "missing", dir / "plain", std::string("fd:"),
                            std::string("fd:x1"), std::string("fd:3,"),
                            "fd:" + std::to_string(closedFd)}) {
    ScopedComEnv env(value);
    EXPECT_EQ(Open(), 8) << value;
    EXPECT_FALSE(ctx->external.PortIsOpen) << value;
  }
  EXPECT_EQ(PortErrorText(8), "UART not responding");
}

// A launch names its line once; the open takes that line, not what
// DOS_COM<n> says by then, and a failure brings its reason back with it.
TEST_F(PortTest, AnOpenTakesTheLineItIsGivenAndReturnsWhyItFailed) {
  CallerHarness caller(CallerHarness::Line::Socket);
  PortLine line;
  {
    // The variable lives for this block only. By the time of the open below it is unset, so the
    // open can succeed only from what the PortLine holds.
    ScopedComEnv env(caller.DosCom());
    line = DescribePortLine(1);
  }
  EXPECT_FALSE(line.NameIsDefault);
  EXPECT_EQ(line.Form.Kind, LineKind::Descriptor);
  PortOpening opened = PortOpenLine(*ctx, line, 0, 0, 1, 'N');
  EXPECT_EQ(opened.Result, PortOpened);
  EXPECT_EQ(opened.Reason, "");
  WriteText("on the given line");
  EXPECT_TRUE(caller.WaitFor("on the given line"));
  PortClose(*ctx, false);

  test::TempDir dir;
  unsetenv("DOS_COM1");
  PortLine missing = DescribePortLine(1);
  EXPECT_TRUE(missing.NameIsDefault);
  EXPECT_EQ(missing.Name, "/dev/ttyS0");
  missing.Name = dir / "gone";
  // Form is derived from Name, so a changed name has to be parsed again or the two would disagree.
  missing.Form = ParseLineName(missing.Name);
  PortOpening failed = PortOpenLine(*ctx, missing, 0, 0, 1, 'N');
  EXPECT_EQ(failed.Result, PortNotResponding);
  // The slash binds tighter than the plus: this is the full path followed by the system's text for
  // a missing file.
  EXPECT_EQ(failed.Reason, dir / "gone" + ": No such file or directory");
  EXPECT_FALSE(ctx->external.PortIsOpen);

  missing.Port = 5;
  failed = PortOpenLine(*ctx, missing, 0, 0, 1, 'N');
  EXPECT_EQ(failed.Result, PortBadNumber);
  EXPECT_EQ(failed.Reason, "");  // refused before any line was tried
}

TEST(PortErrorTextTest, TextsOfTheDriversTable) {
  // Codes 2 to 5, the refusals of speed, data bits, stop bits and parity, have an empty text.
  struct Case {
    int code;
    const char* text;
  } cases[] = {{1, "Invalid port number"}, {2, ""}, {3, ""}, {4, ""}, {5, ""},
               {6, "Invalid buffer size"}, {7, "Insufficient buffer space"},
               {8, "UART not responding"}, {9, "Program error"}};
  for (const auto& c : cases) EXPECT_EQ(PortErrorText(c.code), c.text) << c.code;
}

TEST_F(PortTest, AnInvalidPortNumberLeavesTheOpenPortAlone) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  // The number is refused before the open port is touched. A valid number would reopen the line
  // instead.
  EXPECT_EQ(Open(5), 1);
  EXPECT_TRUE(ctx->external.PortIsOpen);
  WriteText("still here");
  EXPECT_TRUE(caller.WaitFor("still here"));
}

TEST(PortLineNameTest, ComPortsDefaultToTheLinuxSerialDevices) {
  // Clears an inherited value so that the default shows. Device numbers start at 0, so port 2
  // becomes ttyS1.
  unsetenv("DOS_COM2");
  EXPECT_EQ(PortLineName(2), "/dev/ttyS1");
  ScopedComEnv env("stdio", 2);
  EXPECT_EQ(PortLineName(2), "stdio");
  EXPECT_TRUE(PortIsStdio(2));
  EXPECT_FALSE(PortIsStdio(1));
  EXPECT_EQ(PortBaseAddress(1), 0x3F8);
  EXPECT_EQ(PortBaseAddress(4), 0x2E8);
  // A port number outside the table gives 0 rather than an address.
  EXPECT_EQ(PortBaseAddress(5), 0);
}

TEST_F(PortTest, PseudoTerminalCarriesRawBytesBothWays) {
  CallerHarness caller(CallerHarness::Line::Pty);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  EXPECT_TRUE(PortCarrier(*ctx));

  // No output processing: LF stays LF, CR stays CR, nothing is echoed.
  WriteText("Hello\r\nline\n\x1b[1;33m\xb3");
  ASSERT_TRUE(caller.WaitFor("\xb3"));
  EXPECT_EQ(caller.Received(), "Hello\r\nline\n\x1b[1;33m\xb3");
  // A terminal with its usual input processing would turn CR into LF and take 0x03 and 0x1A as
  // interrupt and suspend. All seven bytes must arrive unchanged.
  caller.Send("ab\rc\x03\x10\x1a");
  EXPECT_EQ(ReadFromCaller(7), "ab\rc\x03\x10\x1a");
  // Compared again after the caller has sent: an echo would have added those bytes here.
  EXPECT_EQ(caller.Received(), "Hello\r\nline\n\x1b[1;33m\xb3");
}

TEST_F(PortTest, TtyKeepsDtrAtCloseAndGetsTheHostsSettingsBack) {
  CallerHarness caller(CallerHarness::Line::Pty);
  ScopedComEnv env(caller.DosCom());
  // Terminal settings belong to the device, not to a descriptor, so this second descriptor sees
  // what the door sets and restores. O_NOCTTY keeps the terminal from becoming the test's
  // controlling one.
  int probe = open(caller.DosCom().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(probe, &before), 0);
  // These flags are switched on first so that their clearing by the open, and the return of ICANON
  // and ECHO at the close, can be seen.
  before.c_cflag |= HUPCL;
  before.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(tcsetattr(probe, TCSANOW, &before), 0);

  ASSERT_EQ(Open(), 0);
  termios open{};
  ASSERT_EQ(tcgetattr(probe, &open), 0);
  EXPECT_EQ(open.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(open.c_oflag & OPOST, 0u);
  EXPECT_EQ(open.c_cflag & HUPCL, 0u);
  EXPECT_NE(open.c_cflag & CRTSCTS, 0u);
  // The open passed 0 for data bits and speed, so both must equal the host's values.
  EXPECT_EQ(open.c_cflag & CSIZE, before.c_cflag & CSIZE);
  EXPECT_EQ(cfgetospeed(&open), cfgetospeed(&before));

  PortClose(*ctx, false);
  termios after{};
  ASSERT_EQ(tcgetattr(probe, &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  // The one setting that is not put back: with HUPCL on, the last close of the terminal would drop
  // DTR and with it the call.
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
  close(probe);
}

TEST_F(PortTest, CarrierDropsWhenThePseudoTerminalCallerHangsUp) {
  CallerHarness caller(CallerHarness::Line::Pty);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  ASSERT_TRUE(PortCarrier(*ctx));
  caller.HangUp();
  EXPECT_TRUE(CarrierGoneWithin(2000));
  // Output after the hang-up goes nowhere and does not wait.
  EXPECT_TRUE(PortWriteByte(*ctx, 'x'));
  // The byte was accepted but dropped. Had it been queued, the count would be 1 and a later close
  // would have something to wait for.
  EXPECT_EQ(PortTransmitCount(*ctx), 0u);
  EXPECT_FALSE(PortCarrier(*ctx));
}

// SIGHUP is what a host or terminal sends when the line goes: it ends the
// call through the carrier watch, not by killing the door.
TEST_F(PortTest, HangupSignalIsACarrierLoss) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  ASSERT_TRUE(PortCarrier(*ctx));
  // raise returns after the signal has been handled, so the next carrier check must already see
  // the loss. By default SIGHUP would end the process.
  raise(SIGHUP);
  EXPECT_FALSE(PortCarrier(*ctx));
  // Once lost, the carrier stays lost until the port is opened again.
  EXPECT_FALSE(PortCarrier(*ctx));
  ASSERT_EQ(Open(), 0);
  EXPECT_TRUE(PortCarrier(*ctx));
}

TEST_F(PortTest, SocketDescriptorCarriesBytesBothWays) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  EXPECT_TRUE(PortCarrier(*ctx));
  WriteText("CONNECT 14400\r\n");
  EXPECT_TRUE(caller.WaitFor("CONNECT 14400\r\n"));
  caller.Send("Y\r");
  EXPECT_EQ(ReadFromCaller(2), "Y\r");
}

TEST_F(PortTest, CarrierDropsWhenTheSocketCallerCloses) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  // This byte is never read, so the hang-up has to be noticed with input still waiting.
  caller.Send("z");
  caller.HangUp();
  EXPECT_TRUE(CarrierGoneWithin(2000));
}

TEST_F(PortTest, CloseWithoutHangUpKeepsTheConnectionForTheHost) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  WriteText("bye");
  PortClose(*ctx, false);
  EXPECT_TRUE(caller.WaitFor("bye"));  // queued text went out before the close
  // Sent while the port is closed. The bytes wait in the socket, and the second open must not
  // discard them.
  caller.Send("after");
  ASSERT_EQ(Open(), 0);
  EXPECT_TRUE(PortCarrier(*ctx));
  EXPECT_EQ(ReadFromCaller(5), "after");
}

TEST_F(PortTest, CloseWithHangUpEndsTheConnection) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  WriteText("NO CARRIER");
  // Queued text has to leave before the connection is ended, or the caller would miss the message.
  PortClose(*ctx, true);
  EXPECT_TRUE(caller.WaitFor("NO CARRIER"));
  // End of file on the caller's side, although this process still holds
  // the door's descriptor.
  EXPECT_TRUE(caller.WaitLineClosed(2000));
}

// Tiny rings: every byte passes the wrap-around of both many times.
TEST(PortRingTest, BytesKeepTheirOrderAcrossManyWrapArounds) {
  std::string pattern;
  // The pattern repeats every 251 bytes, which shares no factor with the ring sizes 7 and 5, so a
  // byte lost or a lap repeated in a ring shifts the text and shows up in the comparison.
  for (int i = 0; i < 3000; ++i) pattern += static_cast<char>(i % 251);
  CallerHarness caller(CallerHarness::Line::Socket);
  // The return value tells the failures apart: 3 for the open, 4 for a refused write, 5 for bytes
  // that came in wrong.
  caller.StartFunction([&pattern] {
    kavel::test::DoorContext ctx;
    PortInit(ctx);
    ctx.external.ReceiveSize = 7;
    ctx.external.TransmitSize = 5;
    if (PortOpen(ctx, 1, 0, 0, 1, 'N') != 0) return 3;
    std::string got;
    // The carrier check ends the loop if the caller goes away early; otherwise a short input would
    // keep it spinning.
    while (got.size() < pattern.size() && PortCarrier(ctx)) {
      uint8_t b;
      if (PortReadByte(ctx, b)) got += static_cast<char>(b);
    }
    for (char c : got)
      if (!PortWriteByte(ctx, static_cast<uint8_t>(c))) return 4;
    PortClose(ctx, false);
    return got == pattern ? 0 : 5;
  });
  caller.Send(pattern);
  EXPECT_TRUE(caller.WaitFor(pattern, 10000));
  EXPECT_EQ(caller.Received(), pattern);
  int code = -1;
  ASSERT_TRUE(caller.WaitExit(5000, code));
  EXPECT_EQ(code, 0);
}

TEST_F(PortTest, ReceivedCountShowsWaitingBytes) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(PortReceivedCount(*ctx), 0u);
  caller.Send("12345");
  // Arrival is not immediate, so the count is polled for up to 2 s. Polling must not consume
  // anything: it stays at 5 until a byte is read, then falls to 4.
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (PortReceivedCount(*ctx) < 5 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(PortReceivedCount(*ctx), 5u);
  uint8_t b;
  ASSERT_TRUE(PortReadByte(*ctx, b));
  EXPECT_EQ(b, '1');
  EXPECT_EQ(PortReceivedCount(*ctx), 4u);
}

// A caller that reads nothing: the kernel's buffer and the driver's ring
// fill, then each write gives up after its time-out.
TEST_F(PortTest, WritesTimeOutWhenTheCallerTakesNothing) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  ctx->external.WriteTimeoutMs = 50;
  size_t written = 0;
  bool refused = false;
  // The limit of 64 MiB ends the loop if the line never stalls, and the assertion on refused then
  // fails.
  for (; written < 64u * 1024 * 1024; ++written)
    if (!PortWriteByte(*ctx, 'x')) {
      refused = true;
      break;
    }
  ASSERT_TRUE(refused);
  EXPECT_NE(ctx->external.PortStatus & PortStatusTimeout, 0);
  EXPECT_TRUE(ctx->external.Transmit.Full());
  size_t queued = PortTransmitCount(*ctx);
  EXPECT_GE(queued, 511u);
  PortFlushTransmit(*ctx);
  // The flush empties the full ring of its 511 bytes. Whatever else the count included is already
  // beyond the ring and stays counted.
  EXPECT_EQ(PortTransmitCount(*ctx), queued - 511);
  EXPECT_TRUE(PortWriteByte(*ctx, 'y'));
  // The carrier is still there: a stalled caller is not a lost one.
  EXPECT_TRUE(PortCarrier(*ctx));
}

TEST_F(PortTest, CloseGivesUpOnAStalledLine) {
  CallerHarness caller(CallerHarness::Line::Socket);
  ScopedComEnv env(caller.DosCom());
  ASSERT_EQ(Open(), 0);
  ctx->external.WriteTimeoutMs = 20;
  while (PortWriteByte(*ctx, 'x')) {
  }
  // The refused write that ended the loop has already set the time-out bit. Clearing it makes the
  // check below speak for the close itself.
  ctx->external.PortStatus = 0;
  auto start = Clock::now();
  PortClose(*ctx, false);
  EXPECT_FALSE(ctx->external.PortIsOpen);
  EXPECT_NE(ctx->external.PortStatus & PortStatusTimeout, 0);
  // A generous bound: it shows that the close gives up on the queued bytes, not how quickly.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

TEST(PortStdioTest, StandardInputAndOutputAreTheLine) {
  CallerHarness caller(CallerHarness::Line::Stdio);
  caller.StartFunction([] {
    kavel::test::DoorContext ctx;
    PortInit(ctx);
    if (PortOpen(ctx, 1, 0, 0, 1, 'N') != 0) return 3;
    for (char c : std::string("ready>")) PortWriteByte(ctx, static_cast<uint8_t>(c));
    // Echo in upper case until the caller hangs up.
    while (PortCarrier(ctx)) {
      uint8_t b;
      if (PortReadByte(ctx, b)) PortWriteByte(ctx, static_cast<uint8_t>(toupper(b)));
      // A pause of 1 ms in each round keeps the polling loop from using a whole processor.
      usleep(1000);
    }
    // Reached only when the carrier check turns false, so code 7 shows that the loop ended by
    // itself after the hang-up.
    return 7;
  });
  ASSERT_TRUE(caller.WaitFor("ready>"));
  caller.Send("qwk\r");
  EXPECT_TRUE(caller.WaitFor("QWK\r"));
  caller.HangUp();
  int code = -1;
  ASSERT_TRUE(caller.WaitExit(5000, code));
  EXPECT_EQ(code, 7);
}

}  // namespace
}  // namespace kavel
