// A program run on a telnet line does not get the line itself: it gets a
// socket of the door's own as its line, and while it runs the door moves
// the bytes between that socket and the caller, escaping the program's
// for the caller and un-escaping the caller's, so transfer programs and
// archivers need to know nothing of telnet. The door is single-threaded:
// the relay is the loop in which it waits for the program.
#pragma once

#include <sys/types.h>

#include <functional>

namespace kavel {

struct ExternalState;

class LineRelay {
 public:
  // `readFd` and `writeFd` are the door's own copies of the caller's line;
  // they stay the caller's.
  LineRelay(ExternalState& ext, int readFd, int writeFd);
  ~LineRelay();
  LineRelay(const LineRelay&) = delete;
  LineRelay& operator=(const LineRelay&) = delete;

  // The program's end of the door's socket (its DOS_COM<n> is "fd:" and
  // this number), or -1 when no socket could be made.
  int ProgramFd() const { return programFd_; }

  // Relays until the program `pid` has ended (it is left for the caller to
  // reap), then hands the caller what the program wrote last, and gives
  // back to the door the caller's bytes the program did not read. The
  // program's standard error is read by `readErrors` whenever errFd has
  // something (errFd may be -1).
  void Run(pid_t pid, int errFd, const std::function<void(int)>& readErrors);

 private:
  ExternalState& ext_;
  int readFd_, writeFd_;
  int doorFd_ = -1, programFd_ = -1;
};

}  // namespace kavel
