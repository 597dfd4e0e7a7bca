/*
 * Carries the logon dialogue over a telnet socket or a terminal, with time limits on waiting for
 * keys. Input passes through Fill, which decodes it into pending_, where ReadLine and AnswersAnsi
 * pick it up; output gathers in out_buffer_ and leaves through Flush. Start comes before the
 * dialogue, and Finish or Close ends it. Once hungUp_ is set it stays set, and both directions
 * stop using the line.
 */
#include "door/frontend/caller_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "door/line/telnet_codec.h"

namespace kavel {

namespace {

constexpr char Cr = '\r', Backspace = 0x08, Delete = 0x7f, Escape = 0x1b;
constexpr size_t ReadChunk = 4096;

// A deadline already past gives 0, so poll looks once without waiting. The cap of an hour keeps
// the count within an int.
int MillisecondsUntil(Deadline until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count(), 60 * 60 * 1000));
}

}  // namespace

CallerLine::CallerLine(int in, int out, LineMode mode) : in_(in), out_(out), mode_(mode) {}

CallerLine::~CallerLine() {
  Restore();
}

// Clearing saved_ makes a second call harmless: the destructor calls this again after Finish.
void CallerLine::Restore() {
  if (!saved_) return;
  tcsetattr(in_, TCSANOW, &*saved_);
  saved_.reset();
}

void CallerLine::Start() {
  if (mode_ == LineMode::Telnet) {
    TelnetCodec codec(telnet_);
    codec.Start(out_buffer_);
    Flush();
    return;
  }
  termios t{};
  if (tcgetattr(in_, &t) != 0) return;  // not a terminal: bytes as they come
  // Kept only after tcgetattr succeeded, so Restore never touches a line that is not a terminal.
  saved_ = t;
  // Output raw too: every text already ends its lines in CR LF, which a
  // terminal's LF-to-CR-LF would make CR CR LF.
  cfmakeraw(&t);
  tcsetattr(in_, TCSANOW, &t);
}

// A write may take only part of the buffer, so the sent part is cut off and the loop goes on. A
// full line is waited for in steps of up to a second; any other error counts as a hang-up, and the
// unsent rest is dropped.
void CallerLine::Flush() {
  while (!out_buffer_.empty() && !hungUp_) {
    ssize_t n = write(out_, out_buffer_.data(), out_buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == EAGAIN) {
        pollfd p{out_, POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      hungUp_ = true;
      break;
    }
    out_buffer_.erase(0, static_cast<size_t>(n));
  }
  out_buffer_.clear();
}

void CallerLine::Write(std::string_view text) {
  if (mode_ == LineMode::Telnet) {
    TelnetCodec codec(telnet_);
    codec.Encode(text, out_buffer_);
  } else {
    out_buffer_.append(text);
  }
  Flush();
}

// True means only that the line is still usable: an interrupted call or bare telnet commands may
// have added no key. Callers therefore loop until pending_ has what they need.
bool CallerLine::Fill(Deadline until, LineStatus& why) {
  if (hungUp_) return why = LineStatus::HungUp, false;
  pollfd p{in_, POLLIN, 0};
  int ready = poll(&p, 1, MillisecondsUntil(until));
  if (ready < 0 && errno == EINTR) return true;
  if (ready == 0) return why = LineStatus::TimedOut, false;
  char buffer[ReadChunk];
  ssize_t n = read(in_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    hungUp_ = true;
    return why = LineStatus::HungUp, false;
  }
  std::string_view got(buffer, static_cast<size_t>(n));
  if (mode_ == LineMode::Telnet) {
    TelnetCodec codec(telnet_);
    std::string answers;
    codec.Decode(got, TelnetInput::Keys, pending_, answers);
    // Negotiation replies go out at once, while the caller is still being waited for.
    if (!answers.empty()) {
      out_buffer_ += answers;
      Flush();
    }
  } else {
    pending_.append(got);
  }
  return true;
}

LineAnswer CallerLine::ReadLine(size_t limit, bool echo, Deadline until) {
  LineAnswer answer;
  bool overflow = false;
  while (true) {
    while (pending_.empty()) {
      LineStatus why = LineStatus::Ok;
      if (!Fill(until, why)) {
        // A half-typed line is thrown away on a time-out or hang-up, so Text is filled only when
        // the status is Ok.
        answer.Status = why;
        answer.Text.clear();
        return answer;
      }
    }
    // Keys are taken one at a time: what follows the CR stays for the
    // next question.
    size_t used = 0;
    for (; used < pending_.size(); ++used) {
      const char c = pending_[used];
      if (c == Cr) {
        ++used;
        pending_.erase(0, used);
        if (echo) Write("\r\n");
        if (overflow) {
          answer.Status = LineStatus::TooLong;
          answer.Text.clear();
        }
        return answer;
      }
      // After an overflow, erasing has no effect, because the surplus keys were not counted: with
      // a limit of 3, "abcd", Backspace and CR is still TooLong.
      if (c == Backspace || c == Delete) {
        if (!answer.Text.empty() && !overflow) {
          answer.Text.pop_back();
          if (echo) Write("\b \b");
        }
        continue;
      }
      // This also swallows the LF of a CR LF pair, which would otherwise open the next answer.
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0xff) continue;
      if (answer.Text.size() >= limit) {
        overflow = true;
        continue;
      }
      answer.Text += c;
      if (echo) Write(std::string_view(&c, 1));
    }
    pending_.erase(0, used);
  }
}

bool CallerLine::AnswersAnsi(Deadline until) {
  Write("\x1b[6n");
  // The answer is ESC [ row ; column R; anything else that comes in the
  // meantime is dropped, the caller has not been asked anything yet.
  std::string seen;
  while (true) {
    while (!pending_.empty()) {
      const char c = pending_.front();
      pending_.erase(0, 1);
      // Each ESC starts the match afresh, so keys typed ahead of the answer do no harm.
      if (c == Escape) seen = "\x1b";
      else if (!seen.empty()) seen += c;
      // Bounds the text after a stray ESC; collecting resumes at the next one.
      if (seen.size() > 16) seen.clear();
      if (seen.size() >= 4 && seen[1] == '[' && c == 'R') return true;
    }
    LineStatus why = LineStatus::Ok;
    if (!Fill(until, why)) return false;
  }
}

void CallerLine::Close(Deadline until) {
  Flush();
  // Only the sending side is shut, so the client sees the end while its last bytes can still be
  // read.
  if (hungUp_ || shutdown(out_, SHUT_WR) != 0) return;  // not a socket: nothing waits
  LineStatus why = LineStatus::Ok;
  while (Fill(until, why)) pending_.clear();
}

void CallerLine::Finish(Deadline until) {
  if (mode_ == LineMode::Telnet && !hungUp_) {
    using namespace telnet;
    for (uint8_t option : {Echo, SuppressGoAhead, Binary}) {
      // An option that is already off needs no WONT, and waiting for a reply to one could use up
      // the whole time.
      if (telnet_.Us[option] == OptionState::No) continue;
      telnet_.Us[option] = OptionState::WantNo;
      out_buffer_ += {static_cast<char>(Iac), static_cast<char>(Wont), static_cast<char>(option)};
    }
    if (telnet_.Him[Binary] != OptionState::No) {
      telnet_.Him[Binary] = OptionState::WantNo;
      out_buffer_ += {static_cast<char>(Iac), static_cast<char>(Dont), static_cast<char>(Binary)};
    }
    Flush();
    // The parser must also be back at plain data, or the door would start in the middle of a
    // telnet command.
    auto settled = [&] {
      for (uint8_t option : {Echo, SuppressGoAhead, Binary})
        if (telnet_.Us[option] == OptionState::WantNo) return false;
      return telnet_.Him[Binary] != OptionState::WantNo && telnet_.Parse == TelnetParse::Data;
    };
    LineStatus why = LineStatus::Ok;
    while (!settled() && Fill(until, why)) {
    }
  }
  Restore();
}

}  // namespace kavel
