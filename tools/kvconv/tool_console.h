// The line console of KVCONV: text out, lines in, and the few screen moves
// (clear, back to the row above) sent as ANSI only to a terminal.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace kavel {

class ToolConsole {
 public:
  ToolConsole(std::istream& in, std::ostream& out, bool terminal)
      : in_(in), out_(out), terminal_(terminal) {}

  void Write(std::string_view text) { out_ << text; }
  void Line(std::string_view text = {}) { out_ << text << '\n'; }
  // False at the end of the input.
  bool ReadLine(std::string& line) {
    out_.flush();
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  void ClearScreen() {
    if (terminal_) out_ << "\x1b[2J\x1b[H";
  }
  void ClearRow() {
    if (terminal_) out_ << "\r\x1b[K";
  }
  // To the start of the row `rows` above, cleared; a new line elsewhere.
  void BackUp(int rows) {
    if (terminal_) out_ << "\r\x1b[" << rows << "A\x1b[K";
    else out_ << '\n';
  }
  void Flush() { out_.flush(); }

 private:
  std::istream& in_;
  std::ostream& out_;
  bool terminal_;
};

}  // namespace kavel
