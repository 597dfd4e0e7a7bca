// The logon dialogue of the front end: the caller's name and password,
// checked against the host's user files and KAVEL's own password file,
// with the limits that keep a guesser out: a few tries per connection, a
// growing pause after each failure, lock-outs of a name and of an address
// that survive restarts, and a time-out for the whole logon.
#pragma once

#include <functional>
#include <string>

#include "door/frontend/caller_line.h"
#include "door/records/host_user_record.h"

namespace kavel {

class FrontLog;
struct FrontSettings;

inline constexpr size_t MaxNameLength = 30;

struct LogonBoard {
  std::string PasswordFile;  // Linux paths
  std::string FailureFile;
  // The host's record of the caller with this upper-cased name.
  std::function<bool(const std::string& key, HostUser& user)> FindUser;
};

struct LogonResult {
  bool LoggedOn = false;
  HostUser User;
};

// `keyCaller`: the name an SSH key's forced command gave (the key is the
// logon), empty for a logon by name and password.
LogonResult RunLogon(CallerLine& line, const FrontSettings& settings, const LogonBoard& board,
                     const std::string& address, FrontLog& log, Deadline until, const std::string& keyCaller);

// The name as the host's files hold it: blanks trimmed and single, upper
// case.
std::string NameKey(std::string_view typed);

}  // namespace kavel
