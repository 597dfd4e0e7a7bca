// A caller on a socket pair for door code run in this process: the door's
// end is its COM port through DOS_COM<n>=fd:<N>, the test reads the other.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "door/core/context.h"
#include "door/line/serial_port.h"

namespace kavel::test {

class SocketCaller {
 public:
  SocketCaller(Context& ctx, int port = 3) : ctx_(ctx), name_("DOS_COM" + std::to_string(port)) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
    caller_ = fds[0];
    door_ = fds[1];
    setenv(name_.c_str(), ("fd:" + std::to_string(door_)).c_str(), 1);
    ctx.session.Host.ComPort = static_cast<uint8_t>(port);
    PortInit(ctx);
    if (PortOpen(ctx, port, 0, 0, 1, 'N') != 0) throw std::runtime_error("PortOpen");
    ctx.session.LocalSession = false;
    ctx.session.RemoteActive = true;
  }
  ~SocketCaller() {
    PortClose(ctx_, false);
    unsetenv(name_.c_str());
    if (caller_ >= 0) close(caller_);
    close(door_);
  }

  void Send(const std::string& bytes) {
    if (write(caller_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("send");
  }
  // Everything the door has sent so far. The door's transmit queue only
  // drains while someone reads, so reading and pumping take turns.
  std::string Received() {
    std::string got;
    char buf[4096];
    for (int round = 0; round < 5000; ++round) {
      pollfd p{caller_, POLLIN, 0};
      while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        ssize_t n = read(caller_, buf, sizeof buf);
        if (n <= 0) return got;
        got.append(buf, static_cast<size_t>(n));
      }
      if (PortTransmitCount(ctx_) == 0) break;
      usleep(1000);
    }
    return got;
  }

 private:
  Context& ctx_;
  std::string name_;
  int caller_ = -1, door_ = -1;
};

}  // namespace kavel::test
