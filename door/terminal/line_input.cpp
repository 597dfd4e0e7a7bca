// The line editor and the type-ahead buffer that lets a caller stack
// several answers on one line.
#include "door/terminal/line_input.h"

#include <algorithm>
#include <string>

#include "door/core/context.h"
#include "door/line/serial_port.h"
#include "door/line/transfer_leftovers.h"
#include "door/terminal/chat.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/output.h"
#include "door/terminal/wait_key.h"

namespace kavel {

namespace {

constexpr char CtrlU = 0x15;
constexpr char Backspace = 0x08;
// What a Linux terminal (xterm, tmux, telnet) sends for Backspace; a DOS
// caller never sends it for anything else.
constexpr char Delete = 0x7f;
constexpr char CtrlP = 0x10;
constexpr char Esc = 0x1b;
constexpr char ShellReturn = '\xff';
constexpr int LineWidth = 80;

void DropLeadingSpaces(std::string& s) {
  size_t n = s.find_first_not_of(' ');
  s.erase(0, n == std::string::npos ? s.size() : n);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Keys go straight into TypeAhead; at the end its first word is returned and the rest stays for
// NextStackedWord. Typing "r;5 n" returns "R" and leaves " 5 N".
std::string ReadLine(Context& ctx, bool newlineAfter, std::string_view preset) {
  std::string& line = ctx.terminal.TypeAhead;
  // The last column stays free, so typing does not wrap the cursor and the rub-outs below work on
  // one row: from column 11 there is room for 69 characters, the last in column 79.
  size_t room = static_cast<size_t>(std::max(0, LineWidth - ctx.terminal.CursorCol));
  line = std::string(preset.substr(0, std::min(room, preset.size())));
  if (!line.empty()) SendText(ctx, line);

  char key;
  while (true) {
    key = WaitKey(ctx);
    if (key == '\r' || key == Esc) break;
    if (key == CtrlU) {
      if (!line.empty()) {
        std::string rub;
        for (size_t i = 0; i < line.size(); ++i) rub += "\b \b";
        SendText(ctx, rub);
        line.clear();
      }
    } else if (key == Backspace || key == Delete) {
      if (!line.empty()) {
        SendText(ctx, "\b \b");
        line.pop_back();
      }
    } else if (key == ShellReturn) {
      return std::string(1, ShellReturn);
    } else if (key == CtrlP) {
      RunChat(ctx);
      ctx.terminal.TypeAhead.clear();
      // Chat gives the same answer as the return from the shell, so one check covers both.
      return std::string(1, ShellReturn);
    } else if (static_cast<unsigned char>(key) >= 0x20 && static_cast<unsigned char>(key) < 0x7f) {
      if (line.size() < room) {
        SendText(ctx, std::string(1, key));
        line += Upper(key);
      }
    }
  }

  // Escape discards the typed text and becomes the whole answer, with nothing left stacked.
  if (key == Esc) line = std::string(1, Esc);
  if (newlineAfter) SendText(ctx, "\r\n");
  std::replace(line.begin(), line.end(), ';', ' ');
  DropLeadingSpaces(line);
  size_t space = line.find(' ');
  std::string answer = line.substr(0, space);
  line.erase(0, answer.size());
  // Enter alone, or a line of only spaces and semicolons, gives a carriage return, so the answer
  // is never an empty string.
  if (answer.empty()) return "\r";
  return answer;
}

bool HasStackedInput(Context& ctx) {
  DropLeadingSpaces(ctx.terminal.TypeAhead);
  return !ctx.terminal.TypeAhead.empty();
}

// Splits at spaces only; the space before the next word stays until the next call drops it. With
// nothing stacked, word keeps its old value.
bool NextStackedWord(Context& ctx, std::string& word) {
  std::string& line = ctx.terminal.TypeAhead;
  DropLeadingSpaces(line);
  if (line.empty()) return false;
  size_t space = line.find(' ');
  word = line.substr(0, space);
  line.erase(0, word.size());
  return true;
}

// The local keyboard goes first; the port is read only when that has no key and the session is not
// local. On false, key is not set.
bool KeyAvailable(Context& ctx, char& key) {
  int local;
  bool extended;
  if (LocalKeyPressed(ctx, local, extended)) {
    // An extended key reads as the PC's leading zero; its scan code means
    // nothing to the loops that poll here.
    key = extended ? '\0' : static_cast<char>(local);
    return true;
  }
  uint8_t b;
  if (!ctx.session.LocalSession && PortReadKey(ctx, b)) {
    key = static_cast<char>(b);
    return true;
  }
  return false;
}

}  // namespace kavel
