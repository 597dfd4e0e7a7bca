// The sysop's chat: both sides type into one shared line of 79 characters
// with word wrap; Ctrl-Z or ESC ends it.
#include "door/terminal/chat.h"

#include <string>

#include "door/core/context.h"
#include "door/terminal/output.h"
#include "door/terminal/wait_key.h"

namespace kavel {

namespace {

constexpr size_t ChatWidth = 79;
constexpr size_t LongestMovedWord = 20;

void ChatKey(Context& ctx, std::string& line, char key) {
  if (line.size() < ChatWidth) {
    line += key;
    SendText(ctx, std::string(1, key));
    return;
  }
  if (key == ' ') {
    line.clear();
    SendText(ctx, "\r\n");
    return;
  }
  size_t space = line.rfind(' ');
  std::string word = space == std::string::npos ? std::string() : line.substr(space + 1);
  // A line that ends in a space has no word to move; "\e[0D" would still
  // move the caller's cursor one column left.
  if (!word.empty() && word.size() <= LongestMovedWord) {
    SendText(ctx, "\x1b[" + std::to_string(word.size()) + "D" + "\x1b[K");
    line = word + key;
  } else {
    line = std::string(1, key);
  }
  SendText(ctx, "\r\n" + line);
}

}  // namespace

void RunChat(Context& ctx) {
  const auto& c = ctx.session.Colours;
  SendText(ctx, "\r\n\r\n" + c.ColourBold + c.ColourYellow + "Chat mode active" + "\r\n");
  SendText(ctx, c.ColourRed + RepeatChar(16, '\xC4') + c.ColourReset + "\r\n");

  std::string line;
  while (true) {
    char key = WaitKey(ctx);
    if (key == '\x03' || key == '\x0b' || key == '\x10') continue;
    // The sysop back from the shell is not a character of the chat.
    if (key == '\xff') continue;
    if (key == '\x1a' || key == '\x1b') break;
    // DEL is Backspace on a Linux terminal.
    if (key == '\b' || key == '\x7f') {
      if (!line.empty()) {
        line.pop_back();
        SendText(ctx, "\b \b");
      }
      continue;
    }
    if (key == '\n' || key == '\r') {
      line.clear();
      SendText(ctx, "\r\n");
      continue;
    }
    ChatKey(ctx, line, key);
  }

  SendText(ctx, c.ColourReset + "\r\n" + c.ColourBold + c.ColourRed + RepeatChar(11, '\xC4') + "\r\n");
  SendText(ctx, c.ColourBold + c.ColourYellow + "End of Chat" + "\r\n");
  SendText(ctx, "\r\n" + ctx.session.Prompts.EnterPrompt + ctx.session.Prompts.PromptSuffix);
  while (WaitKey(ctx) != '\r') {
  }
  SendText(ctx, "\r\x1b[K");
  ctx.terminal.TypeAhead.clear();
}

}  // namespace kavel
