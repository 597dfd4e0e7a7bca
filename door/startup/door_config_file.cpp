// KAVEL.CNF: keyword lines ("XX=value"), comments and conference lines.
#include <cerrno>
#include <string>
#include <string_view>

#include "door/startup/door_config_file.h"
#include "door/core/context.h"
#include "door/core/door_config.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/file_access.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t MaxLineLength = 255;
constexpr std::string_view KeyList = "ID.SN.BN.BC.BP.BU.WE.NE.BY.MA.MP.DN.NS.SP.IR.ML.MW.QE";

std::string Cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

bool KnownKey(std::string_view key) {
  for (size_t i = 0; i + 2 <= KeyList.size(); i += 3)
    if (KeyList.substr(i, 2) == key) return true;
  return false;
}

uint16_t WordValue(std::string_view s) { return static_cast<uint16_t>(TextNumber(s)); }

// "name/rest": true and the rest when the name, upper-cased, is the caller's.
bool ForCaller(const Context& ctx, std::string_view value, std::string& rest) {
  size_t slash = value.find('/');
  if (slash == std::string_view::npos) return false;
  if (UpperText(value.substr(0, slash)) != ctx.session.CallerKey) return false;
  rest = std::string(value.substr(slash + 1));
  return true;
}

void ReadPersonalConference(Context& ctx, std::string_view value) {
  std::string rest;
  if (!ForCaller(ctx, value, rest)) return;
  size_t comma = rest.find(',');
  std::string number = rest.substr(0, comma);
  std::string directory = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
  AddConference(ctx, WordValue(number), "", ctx.session.CallerClass, "$$", UpperText(directory), "");
  ctx.config.PersonalConference = true;
}

void ReadIrqLines(ExternalState& ports, std::string_view value) {
  for (size_t port = 0; port < ports.PortIrq.size(); ++port) {
    size_t comma = value.find(',');
    int32_t line = TextNumber(value.substr(0, comma));
    if (line >= 2 && line <= 15) {
      ports.PortIrq[port] = static_cast<uint8_t>(line);
      ports.PortIrqConfigured[port] = true;
    }
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
}

// ML and MW: "XX/n" sets network XX; a plain "n" fills every still unset slot.
void ReadNetworkLimit(DoorConfig& config, std::string_view value,
                      std::array<uint16_t, MaxNetworks + 1>& slots, uint16_t unset, int32_t lo,
                      int32_t hi) {
  if (value.find('/') != std::string_view::npos) {
    if (value.size() < 3 || value[2] != '/') return;
    int index = AddNetwork(config, UpperText(value.substr(0, 2)));
    int32_t n = TextNumber(value.substr(3));
    if (n >= lo && n <= hi && index != 0) slots[index] = static_cast<uint16_t>(n);
    return;
  }
  int32_t n = TextNumber(value);
  if (n < lo || n > hi) return;
  for (int i = 1; i <= MaxNetworks; ++i)
    if (slots[i] == unset) slots[i] = static_cast<uint16_t>(n);
}

void ReadKeywordLine(Context& ctx, std::string line) {
  DoorConfig& config = ctx.config;
  size_t remark = line.find("<-");
  if (remark != std::string::npos) line.erase(remark);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  std::string key = UpperText(std::string_view(line).substr(0, 2));
  if (!KnownKey(key)) return;
  std::string value = line.size() > 3 ? line.substr(3) : std::string();

  if (key == "ID") {
    config.BoardId = Cut(UpperText(value), 8);
    config.PacketName = config.BoardId + ".QWK";
  } else if (key == "SN") {
    config.SysopName = Cut(value, 30);
  } else if (key == "BN") {
    config.BoardName = Cut(value, 79);
  } else if (key == "BC") {
    config.BoardCity = Cut(value, 30);
  } else if (key == "BP") {
    config.BoardPhone = Cut(value, 30);
  } else if (key == "BU") {
    config.DoorBulletinDir = Cut(UpperText(value), 67);
  } else if (key == "WE") {
    config.WelcomeFile = Cut(UpperText(value), 79);
  } else if (key == "NE") {
    config.NewsFile = Cut(UpperText(value), 79);
  } else if (key == "BY") {
    config.GoodbyeFile = Cut(UpperText(value), 79);
  } else if (key == "MA") {
    config.BoardMaxPerConference = WordValue(value);
  } else if (key == "MP") {
    config.BoardMaxPerPacket = WordValue(value);
  } else if (key == "DN") {
    if (value.size() == 2) config.DefaultNetwork = UpperText(value);
  } else if (key == "NS") {
    std::string nets;
    if (ForCaller(ctx, value, nets)) {
      config.NetStatusCaller = true;
      config.NetStatusNets = Cut(UpperText(nets), 30);
    }
  } else if (key == "SP") {
    ReadPersonalConference(ctx, value);
  } else if (key == "IR") {
    ReadIrqLines(ctx.external, value);
  } else if (key == "ML") {
    ReadNetworkLimit(config, value, config.MessageLength, NoMessageLength, 15, 1000);
  } else if (key == "MW") {
    ReadNetworkLimit(config, value, config.MessageWidth, NoMessageWidth, 30, 256);
  } else if (key == "QE") {
    config.Qwke = UpperText(value) == "YES";
  }
}

// Fixed columns: number 1-5, "|" 7, class 9, "|" 11, name 13-25, "|" 27,
// directory field from 29.
void ReadConferenceLine(Context& ctx, std::string line) {
  if (line.size() >= 5 && line[4] == '|') line.insert(0, "00");
  if (line.size() >= 24 && line[23] == '|') line.insert(23, "   ");
  if (line.size() < 27 || line[6] != '|' || line[10] != '|' || line[26] != '|') {
    FatalError(ctx, "Incorrect KAVEL.CNF format [" + line + "]");
  }
  std::string numberText = line.substr(0, 5);
  size_t digits = numberText.find_first_not_of(' ');
  bool valid = digits != std::string::npos;
  for (size_t i = digits; valid && i < numberText.size(); ++i)
    valid = numberText[i] >= '0' && numberText[i] <= '9';
  // Five digits can exceed a word; such a number would silently name
  // another conference, so it is refused like any other bad number.
  if (!valid || TextNumber(numberText) > 65535) {
    FatalError(ctx, "Invalid conference number [" + numberText + "]");
  }
  uint16_t number = static_cast<uint16_t>(TextNumber(numberText));
  char classChar = line[8];
  std::string name = line.substr(12, 13);
  std::string dirField = line.size() > 28 ? UpperText(std::string_view(line).substr(28)) : "";

  uint8_t flags = 0;
  std::string group;
  size_t slash = dirField.find('/');
  if (slash != std::string::npos) {
    group = dirField.substr(slash + 1, 8);
    dirField.erase(slash);
  }
  size_t comma = dirField.find(',');
  if (comma != std::string::npos) {
    for (size_t i = comma; i < dirField.size(); ++i) {
      switch (dirField[i]) {
        case '7': case 'S': flags |= FlagSevenBit; break;
        case '=': case 'A': flags |= FlagExactClass; break;
        case '~': case 'N': flags |= FlagNetmail; break;
        case '^': case 'P': flags |= FlagPublicOnly; break;
        case '<': case 'R': flags |= FlagReadOnly; break;
        case '$': case 'X': flags |= FlagPrivateOnly; break;
        case '*': case 'G': flags |= FlagNeedsApproval; break;
        default: break;
      }
    }
    dirField.erase(comma);
  }
  std::string netId = "LO";
  if (dirField.size() >= 3 && dirField[2] == '=') {
    netId = dirField.substr(0, 2);
    dirField.erase(0, 3);
  }
  AddConference(ctx, number, name, classChar, netId, dirField, group, flags);
}

}  // namespace

void ReadDoorConfig(Context& ctx) {
  TextFile file;
  bool opened = false;
  for (const std::string& dir : {ctx.session.HostDir, ctx.session.Host.DataDir}) {
    std::string path = dir + "\\KAVEL.CNF";
    uint16_t e = OpenText(ctx, file, path, TextRead, OnFailure::Report);
    if (e == 0) {
      opened = true;
      break;
    }
    // One that is there but cannot be read is the sysop's to know of;
    // the defaults are used as when there is none.
    if (e != dos::FileNotFound && e != dos::PathNotFound) {
      int err = errno;
      WriteLog(ctx, "I/O error [" + std::to_string(e) + "] on file [" + path + "] (" + dos::ErrorFacts(path, e, err) +
                        ") - KAVEL.CNF not read, using the default settings");
      return;
    }
  }
  if (!opened) return;
  // A bad line ends the run by throwing; the file is closed on the way out.
  struct Closer {
    Context& ctx;
    TextFile& file;
    ~Closer() { CloseText(ctx, file); }
  } closer{ctx, file};
  std::string line;
  while (file.ReadLine(line)) {
    if (line.size() > MaxLineLength) line.resize(MaxLineLength);
    if (line.empty()) continue;
    if (line.size() >= 3 && line[2] == '=') {
      ReadKeywordLine(ctx, line);
    } else if (line[0] == '-' || line[0] == ';') {
      continue;
    } else {
      ReadConferenceLine(ctx, line);
    }
  }
}

}  // namespace kavel
