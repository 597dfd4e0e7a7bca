// The line editor and the type-ahead buffer that lets a caller stack
// several answers on one line.
#include <algorithm>
#include <string>

#include "door/core/context.h"
#include "door/line/serial_port.h"
#include "door/terminal/clock.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"

namespace kavel {

namespace {

constexpr char kCtrlU = 0x15;
constexpr char kBackspace = 0x08;
constexpr char kCtrlP = 0x10;
constexpr char kEsc = 0x1b;
constexpr char kShellReturn = '\xff';
constexpr int kLineWidth = 80;

void DropLeadingSpaces(std::string& s) {
  size_t n = s.find_first_not_of(' ');
  s.erase(0, n == std::string::npos ? s.size() : n);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string ReadLine(Context& ctx, bool newlineAfter, std::string_view preset) {
  std::string& line = ctx.terminal.TypeAhead;
  size_t room = static_cast<size_t>(std::max(0, kLineWidth - ctx.terminal.CursorCol));
  line = std::string(preset.substr(0, std::min(room, preset.size())));
  if (!line.empty()) SendText(ctx, line);

  char key;
  while (true) {
    key = WaitKey(ctx);
    if (key == '\r' || key == kEsc) break;
    if (key == kCtrlU) {
      if (!line.empty()) {
        std::string rub;
        for (size_t i = 0; i < line.size(); ++i) rub += "\b \b";
        SendText(ctx, rub);
        line.clear();
      }
    } else if (key == kBackspace) {
      if (!line.empty()) {
        SendText(ctx, "\b \b");
        line.pop_back();
      }
    } else if (key == kShellReturn) {
      return std::string(1, kShellReturn);
    } else if (key == kCtrlP) {
      RunChat(ctx);
      ctx.terminal.TypeAhead.clear();
      return std::string(1, kShellReturn);
    } else if (static_cast<unsigned char>(key) >= 0x20 && static_cast<unsigned char>(key) <= 0x7f) {
      if (line.size() < room) {
        SendText(ctx, std::string(1, key));
        line += Upper(key);
      }
    }
  }

  if (key == kEsc) line = std::string(1, kEsc);
  if (newlineAfter) SendText(ctx, "\r\n");
  std::replace(line.begin(), line.end(), ';', ' ');
  DropLeadingSpaces(line);
  size_t space = line.find(' ');
  std::string answer = line.substr(0, space);
  line.erase(0, answer.size());
  if (answer.empty()) return "\r";
  return answer;
}

bool HasStackedInput(Context& ctx) {
  DropLeadingSpaces(ctx.terminal.TypeAhead);
  return !ctx.terminal.TypeAhead.empty();
}

bool NextStackedWord(Context& ctx, std::string& word) {
  std::string& line = ctx.terminal.TypeAhead;
  DropLeadingSpaces(line);
  if (line.empty()) return false;
  size_t space = line.find(' ');
  word = line.substr(0, space);
  line.erase(0, word.size());
  return true;
}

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
  if (!ctx.session.LocalSession && PortReadByte(ctx, b)) {
    key = static_cast<char>(b);
    return true;
  }
  return false;
}

}  // namespace kavel
