// The front end's log (KVCALL.LOG in the board's log directory): one line
// per logon, failure, lock-out and hand-off, with the peer's address.
// Never a password or a hash; what the caller typed is shown escaped.
#pragma once

#include <string>
#include <string_view>

namespace kavel {

class FrontLog {
 public:
  FrontLog() = default;
  ~FrontLog();
  FrontLog(const FrontLog&) = delete;
  FrontLog& operator=(const FrontLog&) = delete;

  // Appends to the file at `path` (Linux); false when it cannot be opened
  // (lines then go nowhere).
  bool Open(const std::string& path);
  void Line(std::string_view text);
  // The descriptor lines go to, for the door's standard error; -1 if none.
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

// Text the caller sent, fit for a log line: printable ASCII as it is,
// every other byte as \xNN, quotes escaped, cut at 40 characters.
std::string Quoted(std::string_view typed);

}  // namespace kavel
