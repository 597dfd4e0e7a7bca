// The telnet line with its codec: the caller's bytes fed to the door's port
// on a `telnet:fd:` socket in pieces the input cuts, the door's own bytes
// written between them, and the codec alone on the same stream cut
// otherwise.
//
// Input: one byte of switches (1: the caller takes the door's offers, so
// both sides are binary), then steps separated by "\n~~\n": a step that
// begins with 'D' is bytes the door writes, any other is bytes the caller
// sends.
//
// Findings: keys that differ from the codec's reading of the whole stream
// at once; answers or keys that depend on where the stream was cut; the
// caller's reading of the line not giving back the door's bytes; and in
// NVT a CR on the line without its NUL or LF right after it, or a command
// cut in two by the door's bytes.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/line/serial_port.h"
#include "door/line/telnet_codec.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 32768) return 0;  // what the sockets hold at once
  const bool binary = data[0] & 1;
  const std::vector<std::string> steps =
      fuzz::Split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), "\n~~\n", 4096);

  // The codec alone, the caller's bytes in one piece and byte by byte.
  std::string callerStream = binary ? fuzz::TelnetAcceptance() : std::string();
  for (const std::string& step : steps)
    if (step.empty() || step[0] != 'D') callerStream += step;
  TelnetState wholeState, byteState;
  TelnetCodec whole(wholeState), bytewise(byteState);
  std::string offers, otherOffers, wholeKeys, wholeAnswers, byteKeys, byteAnswers;
  whole.Start(offers);
  bytewise.Start(otherOffers);
  whole.Decode(callerStream, TelnetInput::Keys, wholeKeys, wholeAnswers);
  for (char c : callerStream) bytewise.Decode(std::string_view(&c, 1), TelnetInput::Keys, byteKeys, byteAnswers);
  if (byteKeys != wholeKeys || byteAnswers != wholeAnswers) fuzz::Finding("the codec's result depends on the cuts");

  // The port on a socket, the caller's bytes in the input's pieces.
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) fuzz::Finding("no socket pair");
  const int caller = sv[0];
  setenv("DOS_COM3", ("telnet:fd:" + std::to_string(sv[1])).c_str(), 1);
  fuzz::DoorRun ctx = fuzz::QuietDoorContext();
  PortInit(*ctx);
  if (PortOpen(*ctx, 3, 0, 0, 1, 'N') != 0) fuzz::Finding("the telnet port does not open");

  std::string keys, doorBytes, line;
  // The caller may switch the door's side between binary and NVT; the
  // line's form is checked only for a stream in one mode.
  bool modeChanged = false;
  auto doorBinary = [&] { return ctx->external.Telnet.Us[telnet::Binary] == OptionState::Yes; };
  auto readKeys = [&] {
    for (uint8_t b; PortReadByte(*ctx, b);) keys += static_cast<char>(b);
  };
  auto send = [&](const std::string& bytes) {
    if (!bytes.empty() && write(caller, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      fuzz::Finding("the socket took less");
    for (int i = 0; i < 64 && PortReceivedCount(*ctx) == 0; ++i) readKeys();
    readKeys();
    line += fuzz::DrainSocket(caller);
  };
  if (binary) send(fuzz::TelnetAcceptance());
  for (const std::string& step : steps) {
    if (!step.empty() && step[0] == 'D') {
      // The caller reads as the door writes: each byte goes out on its own,
      // and a local socket holds only so many small writes unread.
      for (char c : step.substr(1)) {
        while (!PortWriteByte(*ctx, static_cast<uint8_t>(c))) line += fuzz::DrainSocket(caller);
        line += fuzz::DrainSocket(caller);
        doorBytes += c;
      }
      (void)PortTransmitCount(*ctx);  // sends what it can
      line += fuzz::DrainSocket(caller);
    } else {
      send(step);
    }
    if (doorBinary() != binary) modeChanged = true;
  }
  // What is still on its way either side.
  for (int i = 0; i < 1000 && (PortTransmitCount(*ctx) > 0 || keys.size() < wholeKeys.size()); ++i) {
    (void)PortTransmitCount(*ctx);
    readKeys();
    line += fuzz::DrainSocket(caller);
  }
  line += fuzz::DrainSocket(caller);

  if (keys != wholeKeys) fuzz::Finding("the port's keys are not the codec's");
  if (line.compare(0, offers.size(), offers) != 0) fuzz::Finding("the line does not begin with the door's offers");
  ctx.reset();
  close(caller);
  close(sv[1]);  // the door's copy; the port leaves a handed-down line open
  unsetenv("DOS_COM3");
  if (modeChanged) return 0;

  const fuzz::TelnetReading r = fuzz::ReadTelnetLine(line.substr(offers.size()), binary);
  if (std::getenv("KAVEL_FUZZ_SHOW")) {  // the line, then the door's bytes, in hex
    for (unsigned char c : line) std::fprintf(stderr, "%02x ", c);
    std::fprintf(stderr, "\n");
    for (unsigned char c : doorBytes) std::fprintf(stderr, "%02x ", c);
    std::fprintf(stderr, "\n");
  }
  if (r.data != doorBytes) fuzz::Finding("the caller does not read the door's bytes");
  if (r.crWithoutNul) fuzz::Finding("a CR on the line without its NUL");
  if (r.commandCut) fuzz::Finding("a command cut in two on the line");
  return 0;
}
