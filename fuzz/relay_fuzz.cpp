// The line relay: a program run on a telnet line gets the caller's bytes
// un-escaped through the door's socket, and the caller gets the program's
// bytes escaped. The program is a forked child that writes its part of
// the input, reads as many bytes as the caller's part holds data and hands
// them back.
//
// Input: one byte of switches (1: the caller takes the door's offers, so
// both sides are binary), then the caller's bytes and the program's,
// separated by "\n~~\n".
//
// Findings: the program not getting the codec's reading of the caller's
// bytes (as data for a program), the caller not reading the program's
// bytes back, and, in NVT, a CR on the line without its NUL or LF.
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "door/external/line_relay.h"
#include "door/line/serial_port.h"
#include "door/line/telnet_codec.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

namespace {

// The program: writes `out`, reads `want` bytes (giving up after a second
// without any), and writes what it read to `result`.
[[noreturn]] void Program(int line, const std::string& out, size_t want, int result) {
  for (size_t sent = 0; sent < out.size();) {
    const ssize_t n = write(line, out.data() + sent, out.size() - sent);
    if (n <= 0) _exit(1);
    sent += static_cast<size_t>(n);
  }
  std::string got;
  char buf[4096];
  while (got.size() < want) {
    pollfd p{line, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    const ssize_t n = read(line, buf, std::min(sizeof buf, want - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  if (!got.empty() && write(result, got.data(), got.size()) != static_cast<ssize_t>(got.size())) _exit(1);
  _exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 16384) return 0;  // what the sockets and the pipe hold at once
  const bool binary = data[0] & 1;
  const std::vector<std::string> parts =
      fuzz::Split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), "\n~~\n", 2);
  const std::string& fromCaller = parts[0];
  const std::string toCaller = parts.size() > 1 ? parts[1] : std::string();

  int sv[2], result[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0 || pipe(result) != 0) fuzz::Finding("no sockets");
  const int caller = sv[0];
  setenv("DOS_COM3", ("telnet:fd:" + std::to_string(sv[1])).c_str(), 1);
  fuzz::DoorRun ctx = fuzz::QuietDoorContext();
  PortInit(*ctx);
  if (PortOpen(*ctx, 3, 0, 0, 1, 'N') != 0) fuzz::Finding("the telnet port does not open");
  ExternalState& ext = ctx->external;
  if (binary) {
    const std::string accept = fuzz::TelnetAcceptance();
    if (write(caller, accept.data(), accept.size()) != static_cast<ssize_t>(accept.size()))
      fuzz::Finding("the socket took less");
    for (int i = 0; i < 1000 && !(ext.Telnet.Us[telnet::Binary] == OptionState::Yes &&
                                   ext.Telnet.Him[telnet::Binary] == OptionState::Yes);
         ++i)
      (void)PortReceivedCount(*ctx);
  }
  (void)fuzz::DrainSocket(caller);  // the offers

  // What the program should get: the codec's reading from where the line stands.
  TelnetState copy = ext.Telnet;
  std::string expected, answers;
  TelnetCodec(copy).Decode(fromCaller, TelnetInput::Data, expected, answers);
  const bool doorBinary = ext.Telnet.Us[telnet::Binary] == OptionState::Yes;
  if (!fromCaller.empty() && write(caller, fromCaller.data(), fromCaller.size()) != static_cast<ssize_t>(fromCaller.size()))
    fuzz::Finding("the socket took less");

  std::string got, line;
  {
    LineRelay relay(ext, sv[1], sv[1]);
    if (relay.ProgramFd() < 0) fuzz::Finding("no relay socket");
    const pid_t pid = fork();
    if (pid < 0) fuzz::Finding("no fork");
    if (pid == 0) Program(relay.ProgramFd(), toCaller, expected.size(), result[1]);
    close(result[1]);
    relay.Run(pid, -1, [](int) {});
    int status = 0;
    waitpid(pid, &status, 0);
    char buf[4096];
    for (ssize_t n; (n = read(result[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(result[0]);
  }
  line = fuzz::DrainSocket(caller);
  const bool modeChanged = (ext.Telnet.Us[telnet::Binary] == OptionState::Yes) != doorBinary;
  ctx.reset();
  close(caller);
  close(sv[1]);
  unsetenv("DOS_COM3");

  if (got != expected) fuzz::Finding("the program does not get the caller's bytes");
  if (modeChanged) return 0;  // the line's form changed on the way
  const fuzz::TelnetReading r = fuzz::ReadTelnetLine(line, doorBinary);
  if (r.data != toCaller) fuzz::Finding("the caller does not read the program's bytes");
  if (r.crWithoutNul) fuzz::Finding("a CR on the line without its NUL");
  if (r.commandCut) fuzz::Finding("a command cut in two on the line");
  return 0;
}
