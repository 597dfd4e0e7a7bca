// The prompt routines every menu uses, on top of ReadLine. Stacked answers
// are taken first and answer a prompt without showing it.
#include "door/terminal/prompts.h"

#include <cstdint>
#include <string>

#include "door/core/context.h"
#include "door/terminal/line_input.h"
#include "door/terminal/output.h"

namespace kavel {

namespace {

constexpr char Esc = 0x1b;
constexpr char ShellReturn = '\xff';

// The prompt row and the message row two below it, both cleared.
struct PromptRows {
  std::string here, below;
};

// Built once on entry, because the cursor moves while the prompt is answered and each retry must
// return to the same row. With the cursor on row 10, messages go to row 12.
PromptRows RowsAtCursor(Context& ctx) {
  int row = ctx.terminal.CursorRow;
  const std::string& reset = ctx.session.Colours.ColourReset;
  return {RowHome(row) + reset + "\x1b[K", RowHome(row + 2) + reset + "\x1b[K"};
}

// Leaves bold red on for the message that follows; the reset in the next prompt row ends it.
std::string SorryText(Context& ctx) {
  const auto& c = ctx.session.Colours;
  return c.ColourBold + c.ColourRed + "SORRY: ";
}

// A signed 32-bit whole number: leading spaces, an optional sign, then
// decimal digits or "$" and hexadecimal digits, and nothing after.
bool ParseNumber(std::string_view s, int32_t& value) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  bool negative = false;
  // Either sign is stepped over, but only a minus sets negative.
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  // Refuses a sign or "$" with no digits after it.
  if (i == s.size()) return false;
  uint64_t n = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    n = n * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked at each digit, so n stays within 32 bits and the next multiplication cannot overflow
    // 64, however long the input.
    if (n > 0xFFFFFFFFull) return false;
  }
  // Hexadecimal digits are a 32-bit pattern; decimal ones must fit the sign.
  if (!hex && n > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  // Negation is done unsigned, so -2147483648 works without signed overflow. "$FFFFFFFF" gives -1,
  // and "-$10" gives -16.
  uint32_t bits = static_cast<uint32_t>(n);
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

}  // namespace

std::string RowHome(int row) { return "\x1b[" + std::to_string(row) + ";1H"; }

// For 1 and 20 the text reads " (1) to (20): ", with the numbers in the key colour.
std::string RangeSuffix(Context& ctx, uint16_t lo, uint16_t hi) {
  const auto& c = ctx.session.Colours;
  return c.ColourPrompt + " (" + c.ColourKey + std::to_string(lo) + c.ColourPrompt + ") to (" +
         c.ColourKey + std::to_string(hi) + c.ColourPrompt + "): " + c.ColourReset;
}

// Returns one word; further words typed on the line stay stacked for later prompts. Esc and FFh
// are passed back for the caller to handle.
std::string AskLine(Context& ctx, std::string_view prompt, std::string_view suffix) {
  std::string word;
  if (NextStackedWord(ctx, word)) return word;
  SendText(ctx, "\r\n" + ctx.session.Colours.ColourPrompt);
  SendText(ctx, prompt);
  SendText(ctx, suffix);
  return ReadLine(ctx, true, "");
}

// The incoming answer matters: "\r" offers the preset for editing at once. With another value the
// prompt first waits on an empty line, and only Enter brings up the preset. A stacked word skips
// both.
std::string AskLineWithDefault(Context& ctx, std::string_view prompt, std::string_view preset,
                               std::string& answer) {
  std::string word;
  if (NextStackedWord(ctx, word)) {
    answer = word;
    return answer;
  }
  std::string shown = "\r\n" + ctx.session.Colours.ColourPrompt + std::string(prompt);
  if (answer == "\r") {
    SendText(ctx, shown);
    answer = ReadLine(ctx, true, preset);
    return answer;
  }
  do {
    SendText(ctx, shown);
    // No line end yet, so that after Enter the preset appears on the same row, right behind the
    // prompt.
    answer = ReadLine(ctx, false, "");
  } while (answer == std::string(1, ShellReturn));
  if (answer == "\r") {
    answer = ReadLine(ctx, true, preset);
  } else {
    SendText(ctx, "\r\n");
  }
  return answer;
}

// Only the first character of the answer counts, so "YES" is taken as Y. A valid choice leaves the
// remaining stacked words for the prompts that follow.
bool AskChoice(Context& ctx, std::string_view prompt, std::string_view suffix,
               std::string_view allowed, char& key) {
  PromptRows rows = RowsAtCursor(ctx);
  while (true) {
    std::string answer;
    if (!NextStackedWord(ctx, answer)) {
      SendText(ctx, rows.here + ctx.session.Colours.ColourPrompt + std::string(prompt));
      SendText(ctx, suffix);
      answer = ReadLine(ctx, false, "");
    }
    char first = answer[0];
    // Tested before the special answers, so a caller can list Enter or Esc among the allowed keys.
    if (allowed.find(first) != std::string_view::npos) {
      key = first;
      // The prompt row comes last, which leaves the cursor there for whatever is drawn next.
      SendText(ctx, rows.below + rows.here);
      return true;
    }
    // After a refused answer the words stacked behind it would reach prompts they were not meant
    // for.
    ctx.terminal.TypeAhead.clear();
    if (first == '\r') continue;
    if (first == Esc || first == ShellReturn) {
      key = first;
      SendText(ctx, rows.below + rows.here);
      return false;
    }
    SendText(ctx, rows.below + "\x1b[K" + SorryText(ctx) + "Your entry is invalid");
  }
}

NumberAnswer AskNumber(Context& ctx, std::string_view prompt, uint16_t lo, uint16_t hi, bool showRange,
                       uint16_t& value) {
  PromptRows rows = RowsAtCursor(ctx);
  while (true) {
    std::string answer;
    if (!NextStackedWord(ctx, answer)) {
      // The range is enforced either way; showRange decides only whether the caller sees it.
      SendText(ctx, rows.here + ctx.session.Colours.ColourPrompt + std::string(prompt) +
                        (showRange ? RangeSuffix(ctx, lo, hi) : ctx.session.Prompts.PromptSuffix));
      answer = ReadLine(ctx, false, "");
    }
    int32_t n;
    // Enter, Esc and FFh are not numbers, so the special answers are sorted out in this branch.
    if (!ParseNumber(answer, n)) {
      ctx.terminal.TypeAhead.clear();
      char first = answer[0];
      if (first == Esc || first == ShellReturn) {
        SendText(ctx, rows.below + rows.here);
        return first == Esc ? NumberAnswer::Escape : NumberAnswer::AskAgain;
      }
      // Enter alone asks again without a message.
      if (first == '\r') continue;
      SendText(ctx, rows.below + SorryText(ctx) + "Numeric entry expected");
      continue;
    }
    if (n < lo || n > hi) {  // lo and hi keep it within a word
      SendText(ctx, rows.below + SorryText(ctx) + answer + " is out of range");
      ctx.terminal.TypeAhead.clear();
      continue;
    }
    value = static_cast<uint16_t>(n);
    SendText(ctx, rows.below + rows.here);
    return NumberAnswer::InRange;
  }
}

// Nobody answers in a prepack run: the text goes on as if Enter were pressed.
bool AskMore(Context& ctx) {
  if (ctx.session.PrepackMode) return true;
  while (true) {
    SendText(ctx, ctx.session.Prompts.MorePrompt);
    // ReadLine starts a fresh line, so stacked words are dropped here and do not answer the
    // prompt.
    std::string answer = ReadLine(ctx, false, "");
    SendText(ctx, "\r\x1b[K");
    char first = answer[0];
    // Other answers, FFh included, show the prompt again.
    if (first == 'N' || first == Esc) return false;
    if (first == 'Y' || first == '\r') return true;
  }
}

void WaitEnter(Context& ctx) {
  if (ctx.session.PrepackMode) return;
  SendText(ctx, "\r\n");
  while (true) {
    SendText(ctx, ctx.session.Prompts.EnterPrompt + ctx.session.Prompts.PromptSuffix);
    std::string answer = ReadLine(ctx, false, "");
    SendText(ctx, "\r\x1b[K");
    // Esc and N do not end the wait; only Enter or Y does.
    if (answer[0] == 'Y' || answer[0] == '\r') return;
  }
}

}  // namespace kavel
