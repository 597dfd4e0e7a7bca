// A program run on a real terminal: a tmux session (80 x 25 unless told) on a
// server socket of its own, keys sent, the screen read back, the exit code collected.
#pragma once

#include <string>
#include <vector>

namespace kavel::test {

class TmuxSession {
 public:
  // Runs `command` (a shell command line) in `dir`; `stateDir` holds the
  // sockets (one per session) and the exit-code file.
  TmuxSession(const std::string& stateDir, const std::string& dir, const std::string& command, int width = 80,
              int height = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }
  // Text typed as it stands.
  void Type(const std::string& text);
  // tmux key names: "Enter", "Right", "Left", "Space".
  void Key(const std::string& name);
  // The screen as text, or with attributes as escape sequences.
  std::string Screen(bool attributes = false);
  // Row 1 .. 25 of the screen, trailing blanks removed.
  std::string Row(int row);
  // A row as drawn, 80 columns: colours dropped, the characters of the
  // terminal's line-drawing set as the CP437 bytes they stand for (only
  // the bar, the rule and the block, which the door's screens use).
  std::string DrawnRow(int row);
  // Waits until the screen holds `text`; false after timeoutMs.
  bool WaitFor(const std::string& text, int timeoutMs = 5000);
  // Waits until the screen no longer holds `text`.
  bool WaitGone(const std::string& text, int timeoutMs = 5000);
  // Waits for the program to end; false after timeoutMs.
  bool WaitExit(int& code, int timeoutMs = 5000);

 private:
  std::string Run(const std::string& args);
  std::string tmux_, rcFile_;
  bool started_ = false;
};

}  // namespace kavel::test
