#include "door/startup/host_config_file.h"

#include <cerrno>
#include <optional>
#include <string>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/records/text_helpers.h"
#include "door/startup/usage_error.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, white)
// to ANSI order.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour keys of GT.CNF: the slot each rewrites, and which half.
struct ColourKey {
  std::string_view Key;
  std::string ColourTable::*Slot;
  bool Foreground;
};
constexpr ColourKey ColourKeys[] = {
    {"FG", &ColourTable::ColourPlain, true},  {"BG", &ColourTable::ColourPlain, false},
    {"WF", &ColourTable::ColourText, true},   {"WB", &ColourTable::ColourText, false},
    {"DU", &ColourTable::ColourValue, true},  {"DV", &ColourTable::ColourValue, false},
    {"HF", &ColourTable::ColourKey, true},    {"HB", &ColourTable::ColourKey, false},
    {"OF", &ColourTable::ColourPrompt, true}, {"OB", &ColourTable::ColourPrompt, false},
};

const ColourKey* FindColourKey(std::string_view key) {
  for (const ColourKey& k : ColourKeys)
    if (k.Key == key) return &k;
  return nullptr;
}

constexpr int MaxNodeNumber = 255;

// A whole number from 0 to `most`, blanks around it allowed; anything else
// (a word, a sign, a larger number) is not one.
std::optional<int> SmallNumber(std::string_view value, int most) {
  const size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t end = value.find_last_not_of(' ') + 1;
  int n = 0;
  for (char c : value.substr(first, end - first)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    if (n > most) return std::nullopt;
  }
  return n;
}

// The value of one line; a value the door cannot use comes back as why.
std::string ApplyHostLine(Session& s, const std::string& line) {
  if (line.size() < 2) return {};
  std::string key = line.substr(0, 2);
  std::string value = line.size() > 3 ? line.substr(3) : std::string();
  HostConfig& h = s.Host;

  if (key == "CM") h.ComPort = static_cast<uint8_t>(TextNumber(value));
  else if (key == "LR") h.DataDir = value;
  else if (key == "TP") { if (s.DownloadDir.empty()) s.DownloadDir = value; }
  else if (key == "UP") { if (s.UploadDir.empty()) s.UploadDir = value; }
  else if (key == "DD") h.BulletinDir = value;
  else if (key == "SM") h.SysopBase = value;
  else if (key == "BB") h.TextDir = value;
  else if (key == "MP") h.MailBase = value;
  else if (key == "LO") h.LogDir = value;
  else if (key == "LN") {
    // A node number out of range would be another node's: its work
    // directory, lock and log.
    const std::optional<int> node = SmallNumber(value, MaxNodeNumber);
    if (!node) return "LN value \"" + value + "\" is not a node number from 0 to " + std::to_string(MaxNodeNumber);
    h.NodeNumber = static_cast<uint8_t>(*node);
  }
  else if (FindColourKey(key)) h.ColourLines.push_back({key, value});
  else if (key == "NK") h.MarkNewPublic = value == "TRUE";
  return {};
}

}  // namespace

void ApplyHostColours(Session& s) {
  for (const HostColourLine& line : s.Host.ColourLines) {
    const ColourKey* k = FindColourKey(line.Key);
    SetColourValue(s.Colours.*(k->Slot), line.Value, k->Foreground);
  }
}

void SetColourValue(std::string& slot, std::string_view value, bool foreground) {
  // Only the host's own form "\e[i;3f;4bm" has the positions to rewrite.
  if (slot.size() < 10) return;
  int n = TextNumber(value);
  // A value outside the 16 PC colours has no ANSI counterpart; the slot
  // keeps what it had rather than taking an arbitrary colour.
  if (n < 0 || n > 15) return;
  // Colours 8 to 15 are the bright forms of 0 to 7. A foreground of 12 becomes 4 with the bright
  // digit set, so "\e[0;37;40m" turns into "\e[1;31;40m". A background takes just the base colour.
  if (n > 7) {
    n -= 8;
    if (foreground) slot[2] = '1';
  }
  std::string digits = std::to_string((foreground ? 30 : 40) + AnsiColour[n]);
  slot.replace(foreground ? 4 : 7, 2, digits);
}

HostConfigRead LoadHostConfig(Context& ctx) {
  Session& s = ctx.session;
  HostConfigRead read;
  read.Path = s.HostDir + "\\GT.CNF";
  TextFile file;
  if (dos::Result e = OpenText(ctx, file, read.Path, TextRead); e.Failed()) {
    read.OpenError = e;
    read.Errno = errno;
    return read;
  }
  std::string line;
  for (size_t number = 1; file.ReadLine(line); ++number) {
    const std::string upper = UpperText(line);
    if (upper.size() >= 2) {
      const std::string key = upper.substr(0, 2);
      // TP and UP keep their first line, every other key its last.
      if (!read.KeyLines.contains(key) || (key != "TP" && key != "UP")) read.KeyLines[key] = number;
    }
    if (std::string fault = ApplyHostLine(s, upper); !fault.empty() && read.Fault.empty()) {
      read.FaultLine = number;
      read.Fault = fault;
    }
  }
  CloseText(ctx, file);

  HostConfig& h = s.Host;
  if (!h.DataDir.empty())
    h.MultiNode = true;
  else
    h.DataDir = s.HostDir;
  if (h.TextDir.empty()) h.TextDir = s.HostDir;
  s.HostFileDatabase = dos::FileExists(h.DataDir + "\\FILES_0.CTL");
  return read;
}

void ReadHostConfig(Context& ctx) {
  const HostConfigRead read = LoadHostConfig(ctx);
  if (read.OpenError.Failed())
    UsageError(ctx, UsageUnreadableFile, read.Path, dos::ErrorFacts(read.Path, read.OpenError, read.Errno));
  if (!read.Fault.empty())
    UsageError(ctx, UsageUnreadableFile, read.Path,
               dos::NativeSpelling(read.Path) + ":" + std::to_string(read.FaultLine) + ": " + read.Fault,
               "Line " + std::to_string(read.FaultLine) + ": " + read.Fault);
}

}  // namespace kavel
