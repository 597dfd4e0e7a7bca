// A listening TCP socket on the loopback interface, as a socket-activated
// program's listener (systemd, inetd) holds one for it.
#pragma once

namespace kavel::test {

class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // 0 when the socket could not be made.
  int Port() const { return port_; }
  // The next connection, -1 after timeoutMs. `inherited`: not
  // close-on-exec, for a program that gets it by number.
  int Accept(int timeoutMs, bool inherited = true);

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace kavel::test
