/*
 * Opens a listening TCP socket on loopback and hands out its connections one at a time.
 */
#include "tests/support/loopback_listener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavel::test {

LoopbackListener::LoopbackListener() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so bind picks a free one and getsockname reads it back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return;
  port_ = ntohs(a.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) close(fd_);
}

int LoopbackListener::Accept(int timeoutMs, bool inherited) {
  pollfd p{fd_, POLLIN, 0};
  // poll skips a negative descriptor, so without a socket this waits out the time and gives -1.
  if (poll(&p, 1, timeoutMs) <= 0) return -1;
  return accept4(fd_, nullptr, nullptr, inherited ? 0 : SOCK_CLOEXEC);
}

}  // namespace kavel::test
