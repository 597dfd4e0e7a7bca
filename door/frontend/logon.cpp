/*
 * Asks for name and password and decides whether the caller is logged on. RunLogon makes a
 * Dialogue for one connection, and its Run checks the address lock-out first, then takes the SSH
 * key's caller or loops over the tries. Failures go to a file shared by the connections and are
 * read back for each lock-out check, so calls running side by side count together. A single
 * deadline limits the prompts and the pauses.
 */
#include "door/frontend/logon.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <thread>

#include "door/frontend/front_log.h"
#include "door/data/front_settings.h"
#include "door/records/caller_passwords.h"
#include "door/records/logon_failures.h"
#include "door/records/text_helpers.h"
#include "platform/password_hash.h"
#include "platform/private_file.h"

namespace kavel {

namespace {

constexpr size_t MinNewPassword = 6;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// A limit of 15 minutes gives the time 900 seconds ago; failures before it no longer count.
int64_t WindowStart(const FailureLimit& limit) { return Now() - static_cast<int64_t>(limit.Minutes) * 60; }

// A password held only as long as it is needed.
struct Secret {
  std::string Text;
  // Runs on every way out of the scope, early returns included, so no path needs its own wipe.
  ~Secret() { WipePassword(Text); }
};

// Holds references except for the deadline, so the line, settings, board, address and log must
// outlive it.
class Dialogue {
 public:
  Dialogue(CallerLine& line, const FrontSettings& s, const LogonBoard& board, const std::string& address,
           FrontLog& log, Deadline until)
      : line_(line), s_(s), board_(board), address_(address), log_(log), until_(until) {}

  LogonResult Run(const std::string& keyCaller);

 private:
  LogonFailures Failures() const;
  bool LockedOut(FailureKey kind, const std::string& key, const FailureLimit& limit) const;
  void RecordFailure(const std::string& nameKey, bool knownName, const std::string& why);
  void ClearNameFailures(const std::string& nameKey);
  // False when the line is gone or the time is up (said and logged).
  bool Ask(std::string_view prompt, size_t limit, bool echo, LineAnswer& answer, std::string_view where);
  std::optional<std::string> StoredHash(const std::string& key) const;
  bool SetFirstPassword(const std::string& key);
  void Pause(uint32_t failures);

  CallerLine& line_;
  const FrontSettings& s_;
  const LogonBoard& board_;
  const std::string& address_;
  FrontLog& log_;
  Deadline until_;
};

// Reads the file anew on each call instead of keeping a copy, so failures of other connections are
// seen.
LogonFailures Dialogue::Failures() const {
  std::string text;
  if (ReadPrivateFile(board_.FailureFile, text).Failed()) text.clear();  // unreadable: nobody is locked out by it
  return LogonFailures::Parse(text);
}

// Reaching the limit is enough: with a limit of 5, the fifth failure in the window locks.
bool Dialogue::LockedOut(FailureKey kind, const std::string& key, const FailureLimit& limit) const {
  return Failures().CountSince(kind, key, WindowStart(limit)) >= limit.Failures;
}

void Dialogue::RecordFailure(const std::string& nameKey, bool knownName, const std::string& why) {
  log_.Line("failed logon " + Quoted(nameKey) + " from " + address_ + " (" + why + ")");
  // Filled inside the update, so they describe the very text being stored; if the update never
  // gets that far they stay 0 and no lock-out is logged.
  uint32_t nameCount = 0, addressCount = 0;
  const dos::Result e = UpdatePrivateFile(board_.FailureFile, [&](std::string& text) {
    LogonFailures f = LogonFailures::Parse(text);
    const int64_t now = Now();
    // Both kinds share one file, so the longer window decides: with 30 and 60 minutes, a failure
    // is kept for 60.
    f.Prune(now - static_cast<int64_t>(std::max(s_.NameLockout.Minutes, s_.AddressLockout.Minutes)) * 60);
    // Only names the board knows are kept: made-up names would only fill
    // the file, and the address counts them anyway.
    if (knownName) {
      f.Add(FailureKey::Name, nameKey, now, WindowStart(s_.NameLockout), s_.NameLockout.Failures);
      nameCount = f.CountSince(FailureKey::Name, nameKey, WindowStart(s_.NameLockout));
    }
    f.Add(FailureKey::Address, address_, now, WindowStart(s_.AddressLockout), s_.AddressLockout.Failures);
    addressCount = f.CountSince(FailureKey::Address, address_, WindowStart(s_.AddressLockout));
    text = f.Text();
    return true;
  });
  if (e.Failed()) log_.Line("failed logons cannot be recorded in " + board_.FailureFile + " (DOS error " + std::to_string(e.Code()) + ")");
  if (knownName && nameCount >= s_.NameLockout.Failures)
    log_.Line("locked out name " + Quoted(nameKey) + " after " + std::to_string(nameCount) + " failures in " +
              std::to_string(s_.NameLockout.Minutes) + " minutes, the last from " + address_);
  if (addressCount >= s_.AddressLockout.Failures)
    log_.Line("locked out address " + address_ + " after " + std::to_string(addressCount) + " failures in " +
              std::to_string(s_.AddressLockout.Minutes) + " minutes");
}

void Dialogue::ClearNameFailures(const std::string& nameKey) {
  (void)UpdatePrivateFile(board_.FailureFile, [&](std::string& text) {  // best effort: the logon stands
    LogonFailures f = LogonFailures::Parse(text);
    // Counting from time 0 takes in failures of any age. With none there is nothing to change, and
    // false says so.
    if (f.CountSince(FailureKey::Name, nameKey, 0) == 0) return false;
    // Only the name's failures go. The address keeps its own, so one good logon does not give it a
    // new start for guessing other names.
    f.Clear(FailureKey::Name, nameKey);
    text = f.Text();
    return true;
  });
}

// True does not mean a usable answer: a line that was too long also gets here, so callers test
// Status themselves.
bool Dialogue::Ask(std::string_view prompt, size_t limit, bool echo, LineAnswer& answer, std::string_view where) {
  line_.Write(prompt);
  answer = line_.ReadLine(limit, echo, until_);
  // The caller's Enter is not shown when echo is off, so the line is ended here.
  if (!echo && answer.Status != LineStatus::HungUp) line_.Write("\r\n");
  if (answer.Status == LineStatus::TimedOut) {
    line_.Write("\r\nLogon time is up.\r\n");
    log_.Line("time-out at the " + std::string(where) + " prompt from " + address_);
    return false;
  }
  if (answer.Status == LineStatus::HungUp) {
    log_.Line("hang-up at the " + std::string(where) + " prompt from " + address_);
    return false;
  }
  return true;
}

// No value means an unreadable file or a name without a password; only the first is logged here.
std::optional<std::string> Dialogue::StoredHash(const std::string& key) const {
  std::string text;
  if (ReadPrivateFile(board_.PasswordFile, text).Failed()) {
    log_.Line("the password file " + board_.PasswordFile + " cannot be read");
    return std::nullopt;
  }
  return FindPasswordHash(text, key);
}

bool Dialogue::SetFirstPassword(const std::string& key) {
  LineAnswer first, second;
  line_.Write("\r\nThis is your first logon here: choose a password (" + std::to_string(MinNewPassword) +
              " characters at least).\r\n");
  if (!Ask("New password: ", MaxPasswordLength, false, first, "new password")) return false;
  // The text is moved into a Secret before any test, so a rejected password is wiped too.
  Secret a{std::move(first.Text)};
  if (first.Status == LineStatus::TooLong || a.Text.size() < MinNewPassword) {
    line_.Write("That password cannot be used.\r\n");
    return false;
  }
  if (!Ask("Once more: ", MaxPasswordLength, false, second, "new password")) return false;
  Secret b{std::move(second.Text)};
  if (a.Text != b.Text) {
    line_.Write("The two passwords differ.\r\n");
    return false;
  }
  // Hashed before the update begins, so the password file is not being changed while the hash is
  // worked out.
  std::optional<std::string> hash = HashPassword(a.Text);
  if (!hash) return false;
  bool stored = false;
  const dos::Result e = UpdatePrivateFile(board_.PasswordFile, [&](std::string& text) {
    // The look-up that led here was made before the two prompts, so it is repeated on the text
    // about to be changed; a password set in between is kept.
    if (FindPasswordHash(text, key)) return false;  // another logon set it meanwhile
    text = WithPasswordHash(text, key, *hash);
    return stored = true;
  });
  // Without an error, `stored` still false means the update found a password already there.
  if (e.Failed() || !stored) {
    log_.Line("the first password of " + Quoted(key) + " was not stored (" +
              (e.Failed() ? "DOS error " + std::to_string(e.Code()) : std::string("one was set meanwhile")) + ")");
    line_.Write("Your password could not be stored.\r\n");
    return false;
  }
  log_.Line("password set at the first logon of " + Quoted(key) + " from " + address_);
  return true;
}

void Dialogue::Pause(uint32_t failures) {
  if (s_.FailureDelaySeconds == 0) return;
  // Doubles with each failure up to 16 times: a delay of 2 seconds gives 2, 4, 8, 16, 32 and then
  // stays at 32. `failures` must be at least 1, as 0 - 1 wraps round and gives the longest pause.
  const auto pause = std::chrono::seconds(static_cast<int64_t>(s_.FailureDelaySeconds) << std::min(failures - 1, 4u));
  // Cut off at the logon's deadline, so the pause cannot outlast it.
  std::this_thread::sleep_until(std::min(until_, std::chrono::steady_clock::now() + pause));
}

LogonResult Dialogue::Run(const std::string& keyCaller) {
  LogonResult result;
  // Comes before the key logon as well, so a locked address is turned away whichever way it logs
  // on.
  if (LockedOut(FailureKey::Address, address_, s_.AddressLockout)) {
    line_.Write("\r\nToo many failed logons from your address: try again later.\r\n");
    log_.Line("refused " + address_ + ": the address is locked out");
    return result;
  }
  if (!keyCaller.empty()) {
    // Brought to the same form as a typed name, as FindUser expects the upper-cased name.
    const std::string key = NameKey(keyCaller);
    if (board_.FindUser(key, result.User)) {
      result.LoggedOn = true;
      log_.Line("logon " + Quoted(key) + " from " + address_ + " by SSH key");
    } else {
      line_.Write("\r\nThis key's caller is not a user of the board.\r\n");
      log_.Line("refused SSH key for " + Quoted(key) + " from " + address_ + ": no such host user");
    }
    return result;
  }

  uint32_t failures = 0;
  while (failures < s_.Tries) {
    LineAnswer name;
    if (!Ask("\r\nYour name: ", MaxNameLength, true, name, "name")) return result;
    if (name.Status == LineStatus::TooLong) {
      line_.Write("A name has " + std::to_string(MaxNameLength) + " characters at most.\r\n");
      // Counts against the address alone, since there is no name to count against, and uses up a
      // try.
      RecordFailure("", false, "name too long");
      Pause(++failures);
      continue;
    }
    const std::string key = NameKey(name.Text);
    // An empty line costs no try; the deadline in Ask still ends a caller who only presses Enter.
    if (key.empty()) continue;
    // Tested before the password is asked for, so even the right one does not get past a lock-out.
    if (LockedOut(FailureKey::Name, key, s_.NameLockout)) {
      line_.Write("Too many failed logons for this name: try again later.\r\n");
      log_.Line("refused " + Quoted(key) + " from " + address_ + ": the name is locked out");
      return result;
    }
    LineAnswer typed;
    if (!Ask("Password: ", MaxPasswordLength, false, typed, "password")) return result;
    Secret password{std::move(typed.Text)};

    HostUser user;
    // Looked up only after the password was typed, so an unknown name gets the same prompts as a
    // known one.
    const bool known = board_.FindUser(key, user);
    const std::optional<std::string> hash = known ? StoredHash(key) : std::nullopt;
    // A user without a stored password. What was typed is not compared with anything, and the call
    // ends here without recording a failure, whether or not a password gets set.
    if (known && !hash) {
      if (s_.FirstLogonSetsPassword && typed.Status == LineStatus::Ok && SetFirstPassword(key)) {
        result.LoggedOn = true;
        result.User = user;
        log_.Line("logon " + Quoted(key) + " from " + address_);
        return result;
      }
      if (!s_.FirstLogonSetsPassword) {
        line_.Write("No KAVEL password is set for you yet: ask the sysop to set one.\r\n");
        log_.Line("refused " + Quoted(key) + " from " + address_ + ": no KAVEL password set");
      }
      return result;
    }
    // `hash` has a value here whenever `known` is true, as the branch above returned otherwise. A
    // password that was too long is treated as a wrong one.
    if (known && typed.Status == LineStatus::Ok && PasswordMatches(*hash, password.Text)) {
      ClearNameFailures(key);
      result.LoggedOn = true;
      result.User = user;
      log_.Line("logon " + Quoted(key) + " from " + address_);
      return result;
    }
    // The caller is not told which of the two was wrong; the log is.
    line_.Write("Wrong name or password.\r\n");
    RecordFailure(key, known, known ? "wrong password" : "unknown name");
    Pause(++failures);
    // The failure just recorded may have reached a limit, which ends the call even with tries
    // left.
    if (known && LockedOut(FailureKey::Name, key, s_.NameLockout)) break;
    if (LockedOut(FailureKey::Address, address_, s_.AddressLockout)) break;
  }
  line_.Write("\r\nToo many failed logons: goodbye.\r\n");
  return result;
}

}  // namespace

std::string NameKey(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    // Drops leading blanks and the repeats within a run, so "  first   last " becomes "FIRST
    // LAST". Tabs are not treated as blanks.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return UpperText(out);
}

LogonResult RunLogon(CallerLine& line, const FrontSettings& settings, const LogonBoard& board,
                     const std::string& address, FrontLog& log, Deadline until, const std::string& keyCaller) {
  Dialogue dialogue(line, settings, board, address, log, until);
  return dialogue.Run(keyCaller);
}

}  // namespace kavel
