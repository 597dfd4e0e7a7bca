// What a caller's transfer program sends again after the transfer, read at
// a prompt: dropped whole while the guard lasts, keys kept.
#include "door/line/transfer_leftovers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "door/core/context.h"
#include "door/line/serial_port.h"
#include "tests/support/caller_harness.h"
#include "tests/support/door_context.h"

namespace kavel {
namespace {

using Clock = std::chrono::steady_clock;

// The literal is split after \x18 because a hex escape takes in every hex digit that follows, and
// "B08..." would become part of it.
const std::string Zfin = std::string("**\x18" "B0800000000022d\r\x8a\x11");

// A block is start byte, number 0, its complement FFh, then data and CRC: 128 gives 3 + 130 = 133
// bytes, 1024 gives 1029. The CRC of all zeros is itself zero, so one run of zeros fills both.
std::string Block(char start, size_t data) {
  std::string b{start, '\x00', '\xff'};
  b.append(data + 2, '\0');  // the empty header block with its CRC
  return b;
}

// The keys the door reads from what the caller sends, piece by piece.
std::string KeysRead(Context& ctx, test::CallerHarness& caller, const std::vector<std::string>& pieces) {
  std::string keys;
  // Reads for the whole time instead of stopping at the first key, so a leftover byte that slips
  // through late still ends up in the result.
  auto read = [&](int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      uint8_t b;
      if (PortReadKey(ctx, b))
        keys += static_cast<char>(b);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  for (const std::string& piece : pieces) {
    caller.Send(piece);
    // The pause lets the door take in one piece before the next is sent; otherwise the split cases
    // could arrive as one.
    read(150);
  }
  read(300);
  return keys;
}

TEST(TransferLeftovers, AreDroppedWholeAndKeysKept) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    bool guarded;
    std::string keys;
  };
  const std::vector<Case> cases = {
      {"Z-modem's ZFIN, then a key", {Zfin + "Q"}, true, "Q"},
      {"ZFIN in two pieces", {Zfin.substr(0, 7), Zfin.substr(7) + "Q"}, true, "Q"},
      {"ZFIN with a single *", {Zfin.substr(1), "Q"}, true, "Q"},
      {"a binary header burst", {std::string("*\x18" "C\x0a\0\0\0\0", 8), "Q"}, true, "Q"},
      {"Y-modem's end-of-batch block, twice", {Block('\x01', 128), Block('\x01', 128) + "Q"}, true, "Q"},
      {"a 1K block in pieces", {Block('\x02', 1024).substr(0, 500), Block('\x02', 1024).substr(500), "Q"}, true,
       "Q"},
      {"keys that only begin like one", {"*Q", "\x01" "AB"}, true, "*Q\x01" "AB"},
      {"a header long after the transfer", {Zfin}, false, Zfin},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::CallerHarness caller(test::CallerHarness::Line::Socket);
    // Set before the port is opened, which finds the caller's line through this variable.
    setenv("DOS_COM1", caller.DosCom().c_str(), 1);
    auto ctx = test::NewDoorContext();
    PortInit(*ctx);
    ASSERT_EQ(PortOpen(*ctx, 1, 0, 0, 1, 'N'), 0);
    GuardAgainstLeftovers(*ctx);
    // With the guard expired, the same 21 bytes of Zfin must come through as keys, unchanged.
    if (!k.guarded) ctx->external.LeftoverGuardUntilMs = 1;  // long past
    EXPECT_EQ(KeysRead(*ctx, caller, k.pieces), k.keys);
    PortClose(*ctx, false);
    unsetenv("DOS_COM1");
  }
}

}  // namespace
}  // namespace kavel
