#include "door/line/telnet_line.h"

#include <algorithm>
#include <string>

#include "door/line/serial_line.h"
#include "door/line/telnet_codec.h"

namespace kavel {

namespace {

// A caller that sends commands faster than it reads the answers is not
// read from while this much waits for it.
constexpr size_t MaxOutPending = 4096;
// Reads of 512 bytes one pump makes while they hold no key.
constexpr int MaxCommandReads = 128;

void Push(ByteQueue& q, const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    q.Data[q.Head] = data[i];
    q.Head = (q.Head + 1) % q.Size();
  }
}

}  // namespace

void StartTelnet(ExternalState& ext) {
  TelnetCodec(ext.Telnet).Start(ext.Telnet.Out);
  PumpTelnetTransmit(ext);
}

size_t TelnetOutputPending(const ExternalState& ext) { return ext.Telnet.Out.size() - ext.Telnet.OutSent; }

void PumpTelnetTransmit(ExternalState& ext) {
  TelnetState& t = ext.Telnet;
  ByteQueue& q = ext.Transmit;
  while (ext.WriteFd >= 0 && !ext.CarrierLost) {
    if (t.OutSent == t.Out.size()) {
      t.Out.clear();
      t.OutSent = 0;
      if (q.Empty()) return;
      // Contiguous bytes from the tail, escaped; at most twice as many go out.
      size_t end = q.Head >= q.Tail ? q.Head : q.Size();
      size_t n = std::min<size_t>(end - q.Tail, 256);
      TelnetCodec(t).Encode(std::string_view(&q.Data[q.Tail], n), t.Out);
      q.Tail = (q.Tail + n) % q.Size();
    }
    long w = SendToLine(ext.WriteFd, ext.LineIsSocket, t.Out.data() + t.OutSent, t.Out.size() - t.OutSent);
    if (w < 0) NoteLineHangup(ext);
    if (w <= 0) return;
    t.OutSent += static_cast<size_t>(w);
  }
}

void PumpTelnetReceive(ExternalState& ext) {
  TelnetState& t = ext.Telnet;
  ByteQueue& q = ext.Receive;
  if (ext.ReadFd < 0 || ext.CarrierLost || q.Room() == 0) return;
  if (!t.PendingInput.empty()) {
    size_t n = std::min(q.Room(), t.PendingInput.size());
    Push(q, t.PendingInput.data(), n);
    t.PendingInput.erase(0, n);
    return;
  }
  if (TelnetOutputPending(ext) > MaxOutPending) {
    PumpTelnetTransmit(ext);
    if (TelnetOutputPending(ext) > MaxOutPending) return;
  }
  // Un-escaping never makes more bytes than it reads. A stretch of nothing
  // but commands is read on, up to a budget, so that a flood of them costs
  // the door no more polls than as many keys would.
  char raw[512];
  std::string keys;
  for (int round = 0; round < MaxCommandReads && keys.empty(); ++round) {
    long r = ReceiveFromLine(ext.ReadFd, ext.LineIsSocket, raw, std::min(q.Room(), sizeof raw));
    if (r < 0) NoteLineHangup(ext);
    if (r <= 0) break;
    TelnetCodec(t).Decode(std::string_view(raw, static_cast<size_t>(r)), TelnetInput::Keys, keys, t.Out);
    if (TelnetOutputPending(ext) > MaxOutPending) break;
  }
  Push(q, keys.data(), keys.size());
  if (TelnetOutputPending(ext) > 0) PumpTelnetTransmit(ext);
}

}  // namespace kavel
