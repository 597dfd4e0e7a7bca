// Without a terminal the local screen is a plain transcript on standard
// output: the text as shown, escape sequences removed, code page 437 as
// UTF-8, a line written over from its start as two lines; and a script on
// standard input types the local keys.
#include "door/terminal/transcript.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "door/core/context.h"
#include "platform/cp437.h"

namespace kavel {

namespace {

void WriteOut(Context& ctx, const std::string& out) {
  auto& t = ctx.terminal;
  if (out.empty()) return;
  if (t.TranscriptSink) {
    t.TranscriptSink(out);
    return;
  }
  const char* p = out.data();
  size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody reads the transcript any more
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void TranscriptWrite(Context& ctx, std::string_view bytes) {
  auto& t = ctx.terminal;
  if (t.Display != LocalDisplay::Transcript || bytes.empty()) return;
  // A glyph written alone and at once backspaced over (the progress mark)
  // is gone from the screen: plain text never gets it, nor the backspace
  // that would glue the next text to it.
  if (bytes == "\b" && !t.TranscriptHeld.empty()) {
    t.TranscriptHeld.clear();
    return;
  }
  TranscriptFlush(ctx);
  if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) > 0x20 && bytes[0] != '\x1b') {
    if (t.TranscriptCrPending) WriteOut(ctx, "\r\n");
    t.TranscriptCrPending = false;
    t.TranscriptHeld = Cp437ToUtf8(bytes);
    return;
  }
  std::string out;
  for (char c : bytes) {
    // A carriage return without a line feed after it starts the line over
    // on a screen; in plain text it ends the line, so that the text it
    // went back over is not glued to what follows.
    if (t.TranscriptCrPending) {
      t.TranscriptCrPending = false;
      out += c == '\n' ? "\r" : "\r\n";
    }
    if (c == '\r') {
      t.TranscriptCrPending = true;
      continue;
    }
    if (c == '\x1b') continue;  // a lone escape has no plain form
    // The clear screen stays a page break, not the PC's glyph for 0Ch.
    out += c == '\f' ? std::string(1, c) : Cp437ToUtf8(std::string_view(&c, 1));
  }
  WriteOut(ctx, out);
}

void TranscriptFlush(Context& ctx) {
  std::string held = std::move(ctx.terminal.TranscriptHeld);
  ctx.terminal.TranscriptHeld.clear();
  WriteOut(ctx, held);
}

void TranscriptLineStart(Context& ctx) {
  // On a screen the line is written over from its start; in plain text the
  // line so far ends, as a bare carriage return ends it.
  TranscriptWrite(ctx, "\r");
}

// One byte of the script, without waiting. A line end is Enter (CR); the
// LF of a CR LF pair is dropped. At the end of the script no more keys
// come, and the door's input time-out ends the run.
bool StdinReadKey(Context& ctx, int& key) {
  auto& t = ctx.terminal;
  while (!t.StdinAtEnd) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return false;
    unsigned char b;
    ssize_t n = ::read(STDIN_FILENO, &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      t.StdinAtEnd = true;
      return false;
    }
    bool afterCr = t.LastStdinWasCr;
    t.LastStdinWasCr = (b == '\r');
    if (b == '\n') {
      if (afterCr) continue;
      b = '\r';
    }
    key = b;
    return true;
  }
  return false;
}

// On a terminal the sysop's keys come one by one and unechoed, as the
// door echoes what it takes; the terminal's own modes come back for a
// program and at the end. Ctrl-C stays the terminal's.
void StdinKeyByKey(Context& ctx, bool on) {
  auto& t = ctx.terminal;
  if (!isatty(STDIN_FILENO)) return;
  if (on) {
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
    if (t.SavedStdinModes.empty())
      t.SavedStdinModes.assign(reinterpret_cast<const char*>(&mode), sizeof mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  } else if (t.SavedStdinModes.size() == sizeof(termios)) {
    termios mode{};
    t.SavedStdinModes.copy(reinterpret_cast<char*>(&mode), sizeof mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    t.SavedStdinModes.clear();
  }
}

}  // namespace kavel
