// kvcall.conf: what the sysop sets for the logon front end, in one small
// file of its own (KEY=value lines, "#" starts a remark). DOS_*, PATH and
// COMSPEC lines are the board's environment, as the door gets it from the
// host's batch file; the rest are the front end's own settings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kavel {

inline constexpr const char* DefaultFrontSettingsPath = "/etc/kavel/kvcall.conf";
inline constexpr const char* FrontSettingsVariable = "KVCALL_CONFIG";

struct FailureLimit {
  uint32_t Failures = 0;  // this many in the window lock the key out
  uint32_t Minutes = 0;   // the window
};

struct FrontSettings {
  std::string Path;  // where they were read from (Linux)
  std::vector<std::pair<std::string, std::string>> Environment;  // DOS_*, PATH, COMSPEC
  std::string Door = "/usr/bin/kavel";
  std::string Options = ".";
  std::string WorkDrive;            // "D:"
  std::vector<std::string> Nodes;   // host directories in DOS form, first free first
  uint32_t Tries = 3;
  uint32_t FailureDelaySeconds = 2;  // after the first failure, doubled after each
  FailureLimit NameLockout{5, 15};
  FailureLimit AddressLockout{10, 15};
  uint32_t LogonTimeoutSeconds = 60;
  bool FirstLogonSetsPassword = false;
  bool KeyLogons = false;           // --caller NAME, from an SSH key's forced command
  uint32_t TimeLimitMinutes = 60;
  // TIME_LIMIT_<class>: the minutes of the callers of one class.
  std::vector<std::pair<char, uint32_t>> ClassTimeLimits;
  std::string ConnectSpeed = "115200";
};

struct SettingsProblem {
  int Line = 0;  // 0: the file as a whole
  std::string Text;
};

// Reads the file at `path`. Problems are lines that cannot be used (each
// says what is used instead) and missing settings without which no call
// can be taken; `settings` keeps its defaults where a line is refused.
// False when the file cannot be read.
bool ReadFrontSettings(const std::string& path, FrontSettings& settings, std::vector<SettingsProblem>& problems);

// The minutes a caller of `cls` may stay: the class's own line, else
// TIME_LIMIT.
uint32_t TimeLimitOf(const FrontSettings& settings, char cls);

// The path kvcall reads: --config, else KVCALL_CONFIG, else the default.
std::string FrontSettingsPath(const std::string& given);

}  // namespace kavel
