#include "door/line/transfer_leftovers.h"

#include <algorithm>
#include <chrono>

#include "door/core/context.h"
#include "door/line/serial_port.h"

namespace kavel {

namespace {

constexpr uint8_t Soh = 0x01, Stx = 0x02, Zdle = 0x18, Xon = 0x11;
constexpr size_t ShortBlock = 133, LongBlock = 1029;  // header, number, complement, data, CRC
constexpr size_t HexHeaderMost = 24;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint8_t At(const ByteQueue& q, size_t i) { return static_cast<uint8_t>(q.Data[(q.Tail + i) % q.Size()]); }

void Drop(ByteQueue& q, size_t n) { q.Tail = (q.Tail + n) % q.Size(); }

// Drops what the queue begins with when it is a leftover; true when
// something was dropped.
bool DropLeftover(ExternalState& ext) {
  ByteQueue& q = ext.Receive;
  const size_t count = q.Count();
  if (count == 0) return false;
  if (ext.LeftoverToLineEnd) {
    // A hex header ends in CR, LF (with or without its high bit) and XON;
    // LeftoverSkip bounds it, so one that never ends does not swallow the
    // line.
    const size_t look = std::min(count, ext.LeftoverSkip);
    for (size_t i = 0; i < look; ++i) {
      if ((At(q, i) & 0x7F) == '\n') {
        ext.LeftoverToLineEnd = false;
        ext.LeftoverSkip = 0;
        Drop(q, i + 1);
        if (!q.Empty() && At(q, 0) == Xon) Drop(q, 1);
        return true;
      }
    }
    Drop(q, look);
    ext.LeftoverSkip -= look;
    if (ext.LeftoverSkip == 0) ext.LeftoverToLineEnd = false;
    return true;
  }
  if (ext.LeftoverSkip > 0) {
    const size_t n = std::min(count, ext.LeftoverSkip);
    Drop(q, n);
    ext.LeftoverSkip -= n;
    return true;
  }
  const uint8_t first = At(q, 0);
  if ((first == Soh || first == Stx) && count >= 3 && static_cast<uint8_t>(At(q, 1) + At(q, 2)) == 0xFF) {
    ext.LeftoverSkip = first == Soh ? ShortBlock : LongBlock;
    return DropLeftover(ext);
  }
  if (first == '*') {
    size_t at = count >= 2 && At(q, 1) == '*' ? 2 : 1;
    if (count > at + 1 && At(q, at) == Zdle) {
      if (At(q, at + 1) == 'B') {
        ext.LeftoverToLineEnd = true;
        ext.LeftoverSkip = HexHeaderMost;
        return DropLeftover(ext);
      }
      // A binary header and whatever follows it in this burst.
      Drop(q, count);
      return true;
    }
  }
  return false;
}

}  // namespace

void GuardAgainstLeftovers(Context& ctx) {
  ExternalState& ext = ctx.external;
  ext.LeftoverGuardUntilMs = NowMs() + LeftoverGuardMs;
  ext.LeftoverSkip = 0;
  ext.LeftoverToLineEnd = false;
}

bool PortReadKey(Context& ctx, uint8_t& byte) {
  ExternalState& ext = ctx.external;
  if (ext.LeftoverGuardUntilMs == 0 || !ext.PortIsOpen) return PortReadByte(ctx, byte);
  if (NowMs() >= ext.LeftoverGuardUntilMs) {
    ext.LeftoverGuardUntilMs = 0;
    return PortReadByte(ctx, byte);
  }
  // Only bytes looked at here may be handed on: what has arrived goes
  // into the queue first, and again whenever a leftover emptied it.
  PortReceivedCount(ctx);
  while (DropLeftover(ext)) {
    if (ext.Receive.Empty()) PortReceivedCount(ctx);
  }
  return !ext.Receive.Empty() && PortReadByte(ctx, byte);
}

}  // namespace kavel
