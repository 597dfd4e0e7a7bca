/*
 * Parses the logon settings text into a FrontSettings and collects a problem for each line it
 * cannot use. ReadFrontSettings strips the remark and blanks from a line, splits it at the equals
 * sign and picks the setting by its exact, case-sensitive key. The small parsers store a value
 * only once it has passed its check, so a refused line leaves what was there before. A repeated
 * single setting takes its last usable value, while environment, NODE and class lines add up in
 * file order.
 */
#include "door/data/front_settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>

#include "door/records/text_helpers.h"

namespace kavel {

namespace {

// Carriage returns count as blanks, so lines ending in CR LF parse the same.
std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// The whole text must be digits: "15m" stops at the m and is refused, as are a sign, an empty text
// and a number too large for 32 bits. `out` changes only on success, which lets callers pass a
// setting directly and name its kept value in the message.
bool Number(std::string_view s, uint32_t low, uint32_t high, uint32_t& out) {
  uint32_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size() || n < low || n > high) return false;
  out = n;
  return true;
}

// The result says whether the word was understood; the answer itself goes to `out`.
bool YesNo(std::string_view s, bool& out) {
  const std::string v = UpperText(s);
  if (v == "YES" || v == "ON" || v == "1") return out = true, true;
  if (v == "NO" || v == "OFF" || v == "0") return out = false, true;
  return false;
}

// "5/15": failures, then minutes.
bool Limit(std::string_view s, FailureLimit& out) {
  size_t slash = s.find('/');
  if (slash == std::string_view::npos) return false;
  // Both halves are parsed into a local, so a good first half with a bad second changes nothing.
  // "5/15/2" fails because the second half is "15/2"; the window may be at most 10080 minutes, a
  // week.
  FailureLimit l;
  if (!Number(s.substr(0, slash), 1, 1000, l.Failures) || !Number(s.substr(slash + 1), 1, 7 * 24 * 60, l.Minutes))
    return false;
  out = l;
  return true;
}

bool EnvironmentKey(const std::string& key) {
  return key.starts_with("DOS_") || key == "PATH" || key == "COMSPEC";
}

}  // namespace

uint32_t TimeLimitOf(const FrontSettings& settings, char cls) {
  // The cast keeps a negative char out of toupper, where it would be undefined.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(cls)));
  for (const auto& [c, minutes] : settings.ClassTimeLimits)
    if (c == upper) return minutes;
  return settings.TimeLimitMinutes;
}

std::string FrontSettingsPath(const std::string& given) {
  if (!given.empty()) return given;
  // A variable that is set but empty counts as unset.
  const char* v = std::getenv(FrontSettingsVariable);
  return v && *v ? std::string(v) : std::string(DefaultFrontSettingsPath);
}

bool ReadFrontSettings(const std::string& path, FrontSettings& settings, std::vector<SettingsProblem>& problems) {
  settings.Path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string raw;
  int number = 0;
  // `number` is captured by reference, so a problem carries the line being read when it is raised.
  auto problem = [&](std::string text) { problems.push_back({number, std::move(text)}); };
  while (std::getline(in, raw)) {
    ++number;
    // The first # ends the line even inside a value: "TRIES=2 # few" becomes "TRIES=2".
    std::string line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    // Only the first equals sign splits, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problem("\"" + line + "\" is not KEY=value: ignored");
      continue;
    }
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    auto bad = [&](const std::string& instead) {
      problem(key + " value \"" + value + "\" is not usable: " + instead);
    };
    if (EnvironmentKey(key)) {
      settings.Environment.emplace_back(key, value);
    } else if (key == "DOOR") {
      if (value.empty() || value.front() != '/') bad("give the door's absolute path"); else settings.Door = value;
    } else if (key == "OPTIONS") {
      if (value.empty() || value.find(' ') != std::string::npos) bad("using \".\""); else settings.Options = value;
    } else if (key == "WORK_DRIVE") {
      if (value.size() != 2 || value[1] != ':' || !std::isalpha(static_cast<unsigned char>(value[0])))
        bad("give a drive such as D:");
      else
        settings.WorkDrive = UpperText(value);
    } else if (key == "NODE") {
      if (value.size() < 3 || value[1] != ':' || value[2] != '\\') bad("give the node's directory in DOS form, C:\\GT\\NODE1");
      else settings.Nodes.push_back(UpperText(value));
    } else if (key == "TRIES") {
      if (!Number(value, 1, 3, settings.Tries)) bad("using " + std::to_string(settings.Tries) + " (1 to 3)");
    } else if (key == "FAILURE_DELAY") {
      if (!Number(value, 0, 30, settings.FailureDelaySeconds))
        bad("using " + std::to_string(settings.FailureDelaySeconds) + " seconds (0 to 30)");
    } else if (key == "NAME_LOCKOUT" || key == "ADDRESS_LOCKOUT") {
      FailureLimit& l = key == "NAME_LOCKOUT" ? settings.NameLockout : settings.AddressLockout;
      if (!Limit(value, l))
        bad("using " + std::to_string(l.Failures) + "/" + std::to_string(l.Minutes) + " (failures/minutes)");
    } else if (key == "LOGON_TIMEOUT") {
      if (!Number(value, 5, 600, settings.LogonTimeoutSeconds))
        bad("using " + std::to_string(settings.LogonTimeoutSeconds) + " seconds (5 to 600)");
    } else if (key == "FIRST_LOGON_SETS_PASSWORD") {
      if (!YesNo(value, settings.FirstLogonSetsPassword)) bad("using NO (YES or NO)");
    } else if (key == "KEY_LOGONS") {
      if (!YesNo(value, settings.KeyLogons)) bad("using NO (YES or NO)");
    } else if (key == "TIME_LIMIT") {
      if (!Number(value, 1, 1440, settings.TimeLimitMinutes))
        bad("using " + std::to_string(settings.TimeLimitMinutes) + " minutes (1 to 1440)");
    } else if (key.starts_with("TIME_LIMIT_") && key.size() == 12) {
      // The prefix is 11 characters, so a 12-character key has just its class letter at index 11;
      // longer ones end up as unknown settings.
      uint32_t minutes = 0;
      if (!Number(value, 1, 1440, minutes)) bad("using TIME_LIMIT for class " + key.substr(11) + " (1 to 1440)");
      else settings.ClassTimeLimits.emplace_back(key[11], minutes);
    } else if (key == "CONNECT_SPEED") {
      // The number serves only the range check; the setting keeps the text as written.
      uint32_t speed = 0;
      if (!Number(value, 300, 100000000, speed)) bad("using " + settings.ConnectSpeed);
      else settings.ConnectSpeed = value;
    } else {
      problem("unknown setting " + key + ": ignored");
    }
  }
  // Back to 0, since what follows concerns the whole file. These problems do not change the
  // result, so the caller has to look at the list as well.
  number = 0;
  if (settings.Nodes.empty()) problem("no NODE line: no caller can be taken");
  if (settings.WorkDrive.empty()) problem("no WORK_DRIVE line: no caller can be taken");
  return true;
}

}  // namespace kavel
