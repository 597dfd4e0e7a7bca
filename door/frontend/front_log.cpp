/*
 * Writes time-stamped lines to an append-only file and makes caller-typed text fit for them. Until
 * Open succeeds, Line silently does nothing.
 */
#include "door/frontend/front_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace kavel {

FrontLog::~FrontLog() {
  if (fd_ >= 0) close(fd_);
}

bool FrontLog::Open(const std::string& path) {
  if (fd_ >= 0) close(fd_);
  // O_APPEND puts each write at the file's current end, even with several processes writing;
  // O_CLOEXEC keeps this descriptor from passing to a program started by exec.
  fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  return fd_ >= 0;
}

void FrontLog::Line(std::string_view text) {
  if (fd_ < 0) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string(stamp) + " kvcall[" + std::to_string(getpid()) + "] " + std::string(text) + "\n";
  // One write, so the lines of front ends running at once never mix.
  (void)!write(fd_, line.data(), line.size());
}

std::string Quoted(std::string_view typed) {
  constexpr size_t Shown = 40;
  std::string out = "\"";
  for (size_t i = 0; i < typed.size() && i < Shown; ++i) {
    const auto c = static_cast<unsigned char>(typed[i]);
    // The backslash is escaped too, so a typed "\x41" cannot pass for an escaped byte.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (typed.size() > Shown) out += "...";
  return out + "\"";
}

}  // namespace kavel
