/*
 * Handles the password options of the command line: it checks the argument count, brings the
 * caller's name into the host's form, and then removes that name's entry or sets a new one.
 * Setting first requires that the host knows the user, then reads the password from the terminal
 * or standard input, hashes it and rewrites the password file through a callback. The name in its
 * cleaned, upper-case form is the key for the host lookup and the password file alike.
 */
#include "tools/kvuser/password_command.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "door/records/caller_passwords.h"
#include "door/records/text_helpers.h"
#include "platform/password_hash.h"
#include "platform/private_file.h"
#include "tools/gtuser1/gtuser1.h"

namespace kavel {

namespace {

constexpr size_t MinPassword = 6;

// The destructor wipes the text on every way out of SetPassword, the early returns included.
struct Wiped {
  std::string Text;
  ~Wiped() { WipePassword(Text); }
};

int Fail(int code, const std::string& text) {
  std::fprintf(stderr, "kvuser: %s\n", text.c_str());
  return code;
}

// One line; false at the end of the input or past the longest password.
bool ReadSecretLine(int fd, std::string& line) {
  line.clear();
  char c;
  while (true) {
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) return !line.empty();
    if (c == '\n') break;
    // Up to one character beyond the limit is kept: it may be the '\r' dropped below, and
    // otherwise it makes the final length test fail. The rest of the line is consumed so that it
    // is not taken as the next answer.
    if (line.size() > MaxPasswordLength) continue;  // read on to the line's end, keep nothing more
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() <= MaxPasswordLength;
}

// Asks on the terminal without echo.
bool AskOnTerminal(const std::string& prompt, std::string& line) {
  int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved{};
  const bool isTty = tcgetattr(tty, &saved) == 0;
  if (isTty) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // With ECHO off, ECHONL still shows the newline of Enter, so the next prompt starts on its own
    // row.
    quiet.c_lflag |= ECHONL;
    // TCSAFLUSH discards what was typed before echo went off, so earlier keystrokes do not end up
    // in the password.
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  (void)!write(tty, prompt.data(), prompt.size());
  const bool got = ReadSecretLine(tty, line);
  if (isTty) tcsetattr(tty, TCSAFLUSH, &saved);
  close(tty);
  return got;
}

int SetPassword(const std::string& key, bool fromStdin) {
  Wiped first, second;
  if (fromStdin) {
    if (!ReadSecretLine(STDIN_FILENO, first.Text)) return Fail(8, "no usable password on standard input");
  } else {
    if (!AskOnTerminal("New password for " + key + ": ", first.Text) ||
        !AskOnTerminal("Once more: ", second.Text))
      return Fail(8, "no password given (no terminal? use --stdin)");
    if (first.Text != second.Text) return Fail(8, "the two passwords differ; nothing changed");
  }
  if (first.Text.size() < MinPassword)
    return Fail(8, "a password has " + std::to_string(MinPassword) + " characters at least; nothing changed");
  // Hashed before the file is touched, so a failure here leaves the existing entry as it was.
  std::optional<std::string> hash = HashPassword(first.Text);
  if (!hash) return Fail(1, "the password cannot be hashed (out of memory)");
  const dos::Result e = UpdatePrivateFile(PasswordFileName, [&](std::string& text) {
    text = WithPasswordHash(text, key, *hash);
    return true;
  });
  if (e.Failed()) return Fail(1, std::string(PasswordFileName) + " cannot be written (DOS error " + std::to_string(e.Code()) + ")");
  std::printf("Password of %s set in %s.\n", key.c_str(), PasswordFileName);
  return 0;
}

int RemovePassword(const std::string& key) {
  bool removed = false;
  const dos::Result e = UpdatePrivateFile(PasswordFileName, [&](std::string& text) {
    removed = WithoutPasswordHash(text, key);
    // False when the name had no entry, so the callback reports no change; the same variable picks
    // the message below.
    return removed;
  });
  if (e.Failed()) return Fail(1, std::string(PasswordFileName) + " cannot be written (DOS error " + std::to_string(e.Code()) + ")");
  std::printf(removed ? "Password of %s removed.\n" : "%s had no password.\n", key.c_str());
  return 0;
}

}  // namespace

std::optional<int> AnswerPasswordCommand(const std::vector<std::string>& args) {
  if (args.size() < 2 || (args[1] != "--password" && args[1] != "--remove-password")) return std::nullopt;
  const bool remove = args[1] == "--remove-password";
  const bool fromStdin = !remove && args.size() == 4 && args[3] == "--stdin";
  // The count includes the program name: --password takes 3 or 4, the fourth being --stdin and
  // nothing else, and --remove-password exactly 3.
  if (args.size() < 3 || args.size() > (remove ? 3u : 4u) || (args.size() == 4 && !fromStdin))
    return Fail(64, "usage: kvuser --password NAME [--stdin] | --remove-password NAME");
  std::string key;
  // Leading blanks are skipped and runs of blanks become one; with the trailing ones removed
  // below, "  john   doe " ends as JOHN DOE.
  for (char c : args[2])
    if (c != ' ' || (!key.empty() && key.back() != ' ')) key += c;
  while (!key.empty() && key.back() == ' ') key.pop_back();
  key = UpperText(key);
  // The host lookup cuts names to 30 characters, so a longer one could match a different user.
  if (key.empty() || key.size() > 30) return Fail(64, "give the caller's name as the host has it (30 characters at most)");
  // Comes before the host lookup, so the password of a user the host has already dropped can still
  // be removed.
  if (remove) return RemovePassword(key);
  GtUser1 unit;
  if (!FindHostUser(unit, key)) return Fail(7, "the host has no user " + key + " (USER.IDX in this directory)");
  return SetPassword(key, fromStdin);
}

}  // namespace kavel
