/*
 * Runs a command line in a detached tmux session and drives it from outside: each key sent and
 * each screen read is a separate tmux call on the session's socket, made through Run. The exit
 * code takes another way, through a file that the session's shell writes and WaitExit polls. The
 * waiting methods look at least once, even with a time-out of 0, and then every 20 ms.
 */
#include "tests/support/tmux_session.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/shell_command.h"

namespace kavel::test {

TmuxSession::TmuxSession(const std::string& stateDir, const std::string& dir,
                         const std::string& command, int width, int height) {
  // A socket of its own: the server of a session killed just before may
  // still be on its way out, and a new session on its socket dies with it.
  static std::atomic<unsigned> sessions{0};
  tmux_ = "tmux -S " + ShellQuoted(stateDir + "/tmux" + std::to_string(sessions++) + ".sock") + " ";
  rcFile_ = stateDir + "/exit-code";
  // A code left by an earlier session in the same directory would end WaitExit at once.
  std::filesystem::remove(rcFile_);
  // The semicolon lets the code be written after a failure too, a failed cd included. The rename
  // shows WaitExit either no file or a complete one.
  const std::string line = "cd " + ShellQuoted(dir) + " && " + command + "; echo $? > " + ShellQuoted(rcFile_ + ".tmp") +
                           " && mv " + ShellQuoted(rcFile_ + ".tmp") + " " + ShellQuoted(rcFile_);
  // The line is quoted once more because two shells read it: the one of std::system, then the one
  // tmux starts. started_ tells that the session was made, not that the command succeeded.
  started_ = std::system((tmux_ + "-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " " + ShellQuoted(line) +
                          " >/dev/null 2>&1").c_str()) == 0;
}

TmuxSession::~TmuxSession() { std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str()); }

std::string TmuxSession::Run(const std::string& args) {
  return RunShell(tmux_ + args + " 2>/dev/null").out;
}

// With -l tmux takes "Enter" as five letters; Key leaves it out, so there the same word is a key
// press.
void TmuxSession::Type(const std::string& text) { Run("send-keys -l " + ShellQuoted(text)); }
void TmuxSession::Key(const std::string& name) { Run("send-keys " + name); }

std::string TmuxSession::Screen(bool attributes) {
  return Run(attributes ? "capture-pane -p -e" : "capture-pane -p");
}

std::string TmuxSession::Row(int row) {
  std::string screen = Screen();
  size_t start = 0;
  // Row 3 starts after the second line feed; a row past the end gives an empty string.
  for (int r = 1; r < row && start != std::string::npos; ++r) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  std::string line = screen.substr(start, screen.find('\n', start) - start);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// tmux marks the cells of the line-drawing set with SO and SI.
std::string TmuxSession::DrawnRow(int row) {
  // Only colour and attribute sequences go; SO and SI stay for the loop below.
  std::string screen = std::regex_replace(Screen(true), std::regex("\x1b\\[[0-9;]*m"), "");
  size_t start = 0;
  for (int r = 1; r < row && start != std::string::npos; ++r) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  std::string out;
  bool lineDrawing = false;
  // The two strings run in parallel: between SO and SI an x becomes B3, a q C4 and a 0 DB. Other
  // characters pass unchanged.
  const std::string keys = "xq0", bytes = "\xB3\xC4\xDB";
  for (size_t i = start; i < screen.size() && screen[i] != '\n'; ++i) {
    char c = screen[i];
    if (c == '\x0E' || c == '\x0F') {
      lineDrawing = c == '\x0E';
      continue;
    }
    size_t k = keys.find(c);
    out += lineDrawing && k != std::string::npos ? bytes[k] : c;
  }
  out.resize(80, ' ');
  return out;
}

// The screen comes back without the blanks at the ends of its rows.
static std::string Visible(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool TmuxSession::WaitFor(const std::string& wanted, int timeoutMs) {
  // Text of nothing but blanks becomes empty and is found at once.
  const std::string text = Visible(wanted);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

bool TmuxSession::WaitGone(const std::string& wanted, int timeoutMs) {
  const std::string text = Visible(wanted);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    // Text not drawn yet also counts as gone, so wait for it to appear first.
    if (Screen().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

bool TmuxSession::WaitExit(int& code, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    std::ifstream in(rcFile_);
    // While the file is missing the read fails and leaves code untouched. A program killed by
    // signal 9 usually gives 137, the shell's 128 + 9.
    if (in >> code) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

}  // namespace kavel::test
