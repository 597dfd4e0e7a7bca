// The caller's connection while the front end asks for the logon: a bare
// socket on which the client speaks telnet (the door's own codec), or the
// pseudo-terminal of an SSH session. The front end echoes the keys itself;
// telnet commands never become keys.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/core/telnet_state.h"

namespace kavel {

enum class LineMode { Telnet, Terminal };

enum class LineStatus { Ok, TooLong, TimedOut, HungUp };

struct LineAnswer {
  LineStatus Status = LineStatus::Ok;
  std::string Text;
};

using Deadline = std::chrono::steady_clock::time_point;

class CallerLine {
 public:
  CallerLine(int in, int out, LineMode mode);
  ~CallerLine();
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  // Telnet: the door's offers (echo by us, character at a time, binary).
  // A terminal is put in raw mode, its settings kept for Finish.
  void Start();
  void Write(std::string_view text);
  // One line up to CR. Control characters are dropped, Backspace and DEL
  // erase; past `limit` characters nothing more is kept (the answer is
  // TooLong when CR comes), so a flood costs no memory. `echo` shows the
  // keys; without it nothing is shown.
  LineAnswer ReadLine(size_t limit, bool echo, Deadline until);
  // Whether the terminal answers a cursor-position request before `until`.
  bool AnswersAnsi(Deadline until);
  // Puts the line back as it was found: telnet options off again (each
  // answered or the wait over), a terminal's settings restored, so the
  // door starts on it as on a fresh connection.
  void Finish(Deadline until);
  // Ends a call that is not handed to the door: what was written goes out
  // first, and what the client still sends (answers to the offers) is read
  // until it closes or `until`, so that closing with unread bytes cannot
  // reset the connection before the last text reached the caller.
  void Close(Deadline until);

 private:
  // Reads what comes (decoded) into pending_; false on hang-up or time-out.
  bool Fill(Deadline until, LineStatus& why);
  void Flush();

  int in_, out_;
  LineMode mode_;
  TelnetState telnet_;
  std::string pending_;  // keys read and not used yet
  std::string out_buffer_;
  bool raw_ = false;
  bool hungUp_ = false;
  // The terminal's settings as found, put back by Restore.
  void Restore();
  std::optional<termios> saved_;
};

}  // namespace kavel
