// KAVEL.CNF: keyword lines ("XX=value"), comments and conference lines.
#include "door/startup/door_config_file.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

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

// ReadLines cuts a longer line to this length before it looks at the content, so the parsers below
// get at most 255 characters.
constexpr size_t MaxLineLength = 255;
// A key listed here also needs a branch in ReadKeywordLine. Without one the line passes KnownKey
// and is dropped with no warning.
constexpr std::string_view KeyList = "ID.SN.BN.BC.BP.BU.WE.NE.BY.MA.MP.DN.NS.SP.IR.ML.MW.QE";
constexpr size_t BoardIdLength = 8;
// Characters a DOS file name cannot hold: the board id names the packets.
constexpr std::string_view NotInFileNames = " .\"/\\[]:|<>+=;,*?";

using Problems = std::vector<std::string>;

// An editor that saves "UTF-8 with BOM" puts these bytes before line 1.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Keys whose value is a number: a blank before it changes nothing.
constexpr std::string_view NumberKeys = "MA.MP.IR.ML.MW";

// substr takes what is there when s is shorter than n, so short and empty values pass unchanged.
std::string Cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool InKeyList(std::string_view list, std::string_view key) {
  for (size_t i = 0; i + 2 <= list.size(); i += 3)
    if (list.substr(i, 2) == key) return true;
  return false;
}

bool KnownKey(std::string_view key) { return InKeyList(KeyList, key); }

// Why the door will not find a directory a line names (its Linux path and
// the reason); empty when it is there.
std::string DirectoryProblem(std::string_view dir) {
  if (dos::DirectoryExists(dir)) return {};
  if (std::string note = dos::UnmappedDriveNote(dir); !note.empty()) return note;
  return dos::NativeSpelling(dir) + ": " + (dos::FileExists(dir) ? "not a directory" : std::strerror(ENOENT));
}

// "MA = 150" for "MA=150": a known key, then blanks before the "=". The
// line as it should be written; empty when it is not such a line.
std::string KeywordWithBlanks(std::string_view line) {
  if (line.size() < 4 || !KnownKey(UpperText(line.substr(0, 2)))) return {};
  const size_t equals = line.find_first_not_of(" \t", 2);
  if (equals == 2 || equals == std::string_view::npos || line[equals] != '=') return {};
  const size_t value = line.find_first_not_of(" \t", equals + 1);
  return std::string(line.substr(0, 2)) + "=" + std::string(value == std::string_view::npos ? "" : line.substr(value));
}

// What TextNumber reads as a number rather than as 0 for "not a number".
bool IsNumber(std::string_view s) {
  // Leading blanks are accepted but trailing ones are not: " 12" is a number and "12 " is not.
  // ReadKeywordLine therefore strips the end of the line before a value gets here.
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (s[i] == '-' || s[i] == '+') ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  // Digits that read as 0 are zeros, or too many for a number.
  return TextNumber(s) != 0 || s.find_first_not_of(" +-0") == std::string_view::npos;
}

// A value that runs on into words after a blank is usually a remark
// written in another form: the hint says how one is written here.
std::string RemarkHint(std::string_view value) {
  return value.find(' ') != std::string_view::npos ? " (a remark begins with \"<-\")" : "";
}

std::string NotANumber(std::string_view key, std::string_view value, std::string_view instead) {
  return std::string(key) + " value " + Quoted(value) + " is not a number, " + std::string(instead) +
         RemarkHint(value);
}

// Keeps the low 16 bits: 70000 becomes 4464 and -1 becomes 65535. A range check has to look at
// TextNumber itself, as the result here no longer shows the overflow.
uint16_t WordValue(std::string_view s) { return static_cast<uint16_t>(TextNumber(s)); }

// Reports but does not cut. The caller stores its own Cut of the value, and must use the same
// length in both calls or the warning quotes a text that is not the one in use.
void CheckLength(Problems& out, std::string_view key, std::string_view value, size_t length) {
  if (value.size() > length)
    out.push_back(std::string(key) + " value is longer than " + std::to_string(length) + " characters, using " +
                  Quoted(value.substr(0, length)) + RemarkHint(value));
}

void ReadBoardId(Context& ctx, const std::string& value, Problems& out) {
  DoorConfig& config = ctx.config;
  // PacketName is built from the cut id, so the two agree: "MyBoard99" gives "MYBOARD9" and
  // "MYBOARD9.QWK".
  config.BoardId = Cut(UpperText(value), BoardIdLength);
  config.PacketName = config.BoardId + ".QWK";
  CheckLength(out, "ID", value, BoardIdLength);
  // An empty or unsuitable id is reported and still used. Both fields were set above and stay as
  // they are.
  if (config.BoardId.empty()) {
    out.push_back("ID value is empty, the packets are named \".QWK\" and \".REP\"");
  } else if (config.BoardId.find_first_of(NotInFileNames) != std::string::npos) {
    out.push_back("ID value " + Quoted(config.BoardId) +
                  " holds a character a DOS file name cannot, the packet is named " + Quoted(config.PacketName) +
                  RemarkHint(value));
  }
}

void ReadBoardMaximum(std::string_view key, std::string_view value, uint16_t& slot, Problems& out) {
  // Stored before the checks so that the range warning can quote the value really in use: for
  // 70000 it says 4464. The non-number test comes first, because such a value also reads as 0 and
  // would otherwise get the plain "value is 0" message.
  slot = WordValue(value);
  if (!IsNumber(value)) {
    out.push_back(NotANumber(key, value, "using 0: no caller gets a message"));
  } else if (TextNumber(value) < 0 || TextNumber(value) > 65535) {
    out.push_back(std::string(key) + " value " + Quoted(value) + " is not between 0 and 65535, using " +
                  std::to_string(slot));
  } else if (slot == 0) {
    out.push_back(std::string(key) + " value is 0: no caller gets a message");
  }
}

// "name/rest": true and the rest when the name, upper-cased, is the caller's.
bool ForCaller(const Context& ctx, std::string_view value, std::string& rest) {
  // Splits at the first slash, so later slashes belong to the rest. When the result is false, rest
  // is left untouched. CallerKey is already upper-cased by the early phase, which is why the name
  // in the file is upper-cased before the comparison.
  size_t slash = value.find('/');
  if (slash == std::string_view::npos) return false;
  if (UpperText(value.substr(0, slash)) != ctx.session.CallerKey) return false;
  rest = std::string(value.substr(slash + 1));
  return true;
}

// Gives no result to test. The caller goes on to ForCaller, which returns false for the same
// missing slash, and so the line has no effect.
void CheckNamed(Problems& out, std::string_view key, std::string_view value, std::string_view form) {
  if (value.find('/') == std::string_view::npos)
    out.push_back(std::string(key) + " value " + Quoted(value) + " has no \"/\" (" + std::string(form) +
                  "), line not used");
}

// `checking`: every SP line's directory is looked at, not only the caller's.
void ReadPersonalConference(Context& ctx, std::string_view value, bool checking, Problems& out) {
  CheckNamed(out, "SP", value, "name/number,directory");
  size_t slash = value.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rest = value.substr(slash + 1);
    std::string_view number = rest.substr(0, rest.find(','));
    if (!IsNumber(number) || TextNumber(number) < 0 || TextNumber(number) > 65535)
      out.push_back("SP conference number " + Quoted(number) + " is not a number from 0 to 65535, using " +
                    std::to_string(WordValue(number)));
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
      out.push_back("SP value has no \",directory\", the conference gets no directory");
    } else if (const std::string dir = UpperText(rest.substr(comma + 1)); checking) {
      if (std::string problem = DirectoryProblem(dir); !problem.empty())
        out.push_back("SP directory " + dir + " (" + problem + "), the door leaves the conference out");
    }
  }
  std::string rest;
  if (!ForCaller(ctx, value, rest)) return;
  size_t comma = rest.find(',');
  std::string number = rest.substr(0, comma);
  std::string directory = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
  AddConference(ctx, WordValue(number), "", ctx.session.CallerClass, "$$", UpperText(directory), "");
  ctx.config.PersonalConference = true;
}

void ReadIrqLines(ExternalState& ports, std::string_view value, Problems& out) {
  for (size_t port = 0;; ++port) {
    size_t comma = value.find(',');
    std::string_view item = value.substr(0, comma);
    // Tested before the item is used, because port indexes both tables below.
    if (port >= ports.PortIrq.size()) {
      out.push_back("IR has more than " + std::to_string(ports.PortIrq.size()) + " numbers, the rest is not used");
      break;
    }
    int32_t line = TextNumber(item);
    // An item outside the range leaves its port alone but still takes up a position. In "5,,7" the
    // empty item reads as 0, COM2 keeps its line and 7 goes to COM3, if the table has one.
    if (line >= 2 && line <= 15) {
      ports.PortIrq[port] = static_cast<uint8_t>(line);
      ports.PortIrqConfigured[port] = true;
    } else {
      out.push_back("IR line " + Quoted(item) + " for COM" + std::to_string(port + 1) +
                    " is not a number from 2 to 15, COM" + std::to_string(port + 1) + " keeps line " +
                    std::to_string(ports.PortIrq[port]));
    }
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
}

// ML and MW: "XX/n" sets network XX; a plain "n" fills every still unset slot.
void ReadNetworkLimit(DoorConfig& config, std::string_view key, std::string_view value,
                      std::array<uint16_t, MaxNetworks + 1>& slots, uint16_t unset, int32_t lo, int32_t hi,
                      Problems& out) {
  const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
  const std::string k(key);
  if (value.find('/') != std::string_view::npos) {
    // The size test comes first, since value[2] may be read only when three characters exist.
    // "A/80" is refused here because its slash is one place too early.
    if (value.size() < 3 || value[2] != '/') {
      out.push_back(k + " value " + Quoted(value) + " has its \"/\" elsewhere than after a two-letter network, line not used");
      return;
    }
    // Index 0 means that there was no room. Networks use slots 1 to MaxNetworks, which is why the
    // array has one more element than there are networks.
    int index = AddNetwork(config, UpperText(value.substr(0, 2)));
    int32_t n = TextNumber(value.substr(3));
    if (index == 0) {
      out.push_back(k + " network " + Quoted(value.substr(0, 2)) + " finds no room in the list of " +
                    std::to_string(MaxNetworks) + " networks, line not used");
    } else if (!IsNumber(value.substr(3)) || n < lo || n > hi) {
      out.push_back(k + " value " + Quoted(value.substr(3)) + " for network " + UpperText(value.substr(0, 2)) +
                    " is not a number from " + range + ", line not used" + RemarkHint(value));
    } else {
      // Fits a word, because n has passed the lo to hi check and the callers give limits of at
      // most 1000.
      slots[index] = static_cast<uint16_t>(n);
    }
    return;
  }
  int32_t n = TextNumber(value);
  if (!IsNumber(value) || n < lo || n > hi) {
    out.push_back(k + " value " + Quoted(value) + " is not a number from " + range + ", line not used" +
                  RemarkHint(value));
    return;
  }
  // Slots that already have a value are kept, so "ML=FI/80" and "ML=100" give the same result in
  // either order: 80 for FI and 100 for the others. All slots are covered, so a network added by a
  // later line already finds the general limit in its slot.
  for (int i = 1; i <= MaxNetworks; ++i)
    if (slots[i] == unset) slots[i] = static_cast<uint16_t>(n);
}

Problems ReadKeywordLine(Context& ctx, std::string line, bool checking) {
  DoorConfig& config = ctx.config;
  Problems out;
  size_t remark = line.find("<-");
  if (remark != std::string::npos) line.erase(remark);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  std::string key = UpperText(std::string_view(line).substr(0, 2));
  if (!KnownKey(key)) {
    out.push_back("unknown keyword " + Quoted(key) + ", line not used");
    return out;
  }
  std::string value = line.size() > 3 ? line.substr(3) : std::string();
  if (!value.empty() && (value[0] == ' ' || value[0] == '\t') && !InKeyList(NumberKeys, key))
    out.push_back(key + " value begins with a blank, which is part of the value (write it " + key + "=" +
                  TrimLeft(value) + ")");

  if (key == "ID") {
    ReadBoardId(ctx, value, out);
  } else if (key == "SN") {
    config.SysopName = Cut(value, 30);
    CheckLength(out, key, value, 30);
  } else if (key == "BN") {
    config.BoardName = Cut(value, 79);
    CheckLength(out, key, value, 79);
  } else if (key == "BC") {
    config.BoardCity = Cut(value, 30);
    CheckLength(out, key, value, 30);
  } else if (key == "BP") {
    config.BoardPhone = Cut(value, 30);
    CheckLength(out, key, value, 30);
  } else if (key == "BU") {
    config.DoorBulletinDir = Cut(UpperText(value), 67);
    CheckLength(out, key, value, 67);
  } else if (key == "WE" || key == "NE" || key == "BY") {
    std::string& file = key == "WE" ? config.WelcomeFile : key == "NE" ? config.NewsFile : config.GoodbyeFile;
    file = Cut(UpperText(value), 79);
    CheckLength(out, key, value, 79);
  } else if (key == "MA") {
    ReadBoardMaximum(key, value, config.BoardMaxPerConference, out);
  } else if (key == "MP") {
    ReadBoardMaximum(key, value, config.BoardMaxPerPacket, out);
  } else if (key == "DN") {
    if (value.size() == 2)
      config.DefaultNetwork = UpperText(value);
    else
      out.push_back("DN value " + Quoted(value) + " is not two letters, line not used, the default network stays " +
                    (config.DefaultNetwork.empty() ? std::string("none") : config.DefaultNetwork) +
                    RemarkHint(value));
  } else if (key == "NS") {
    CheckNamed(out, key, value, "name/networks");
    std::string nets;
    if (ForCaller(ctx, value, nets)) {
      config.NetStatusCaller = true;
      config.NetStatusNets = Cut(UpperText(nets), 30);
    }
  } else if (key == "SP") {
    ReadPersonalConference(ctx, value, checking, out);
  } else if (key == "IR") {
    ReadIrqLines(ctx.external, value, out);
  } else if (key == "ML") {
    ReadNetworkLimit(config, key, value, config.MessageLength, NoMessageLength, 15, 1000, out);
  } else if (key == "MW") {
    ReadNetworkLimit(config, key, value, config.MessageWidth, NoMessageWidth, 30, 256, out);
  } else if (key == "QE") {
    config.Qwke = UpperText(value) == "YES";
    if (!config.Qwke && UpperText(value) != "NO")
      out.push_back("QE value " + Quoted(value) + " is neither YES nor NO, QWKE stays off" + RemarkHint(value));
  }
  return out;
}

// Fixed columns: number 1-5, "|" 7, class 9, "|" 11, name 13-25, "|" 27,
// directory field from 29. Empty when the line can be read, else why not
// (the message of the fatal error).
std::string WidenConferenceLine(std::string& line) {
  // Accepts an older, narrower layout by padding it to the fixed columns. "012 |" has its bar at
  // index 4 and becomes "00012 |" with the bar at index 6. The ten-column name is then widened by
  // three blanks, moving its bar from index 23 to 26. That second test must follow the first,
  // because it counts columns in the line already shifted by two.
  if (line.size() >= 5 && line[4] == '|') line.insert(0, "00");
  if (line.size() >= 24 && line[23] == '|') line.insert(23, "   ");
  // The length test stands first and guards the three index reads. A line may end at the last bar,
  // which leaves the directory field empty.
  if (line.size() < 27 || line[6] != '|' || line[10] != '|' || line[26] != '|')
    return "Incorrect KAVEL.CNF format [" + line + "]";
  std::string numberText = line.substr(0, 5);
  // Leading blanks are allowed, but a blank after the first digit is not: "   12" passes and "12
  // " fails. Five blanks give npos, so valid starts false and the loop does not run.
  size_t digits = numberText.find_first_not_of(' ');
  bool valid = digits != std::string::npos;
  for (size_t i = digits; valid && i < numberText.size(); ++i)
    valid = numberText[i] >= '0' && numberText[i] <= '9';
  // Five digits can exceed a word; such a number would silently name
  // another conference, so it is refused like any other bad number.
  if (!valid || TextNumber(numberText) > 65535) return "Invalid conference number [" + numberText + "]";
  return {};
}

// `checking`: a directory that is not there is a problem of the line (the
// door itself leaves the conference out with a log line).
Problems ReadConferenceLine(Context& ctx, std::string line, bool checking) {
  if (std::string problem = WidenConferenceLine(line); !problem.empty()) FatalError(ctx, problem);
  uint16_t number = static_cast<uint16_t>(TextNumber(line.substr(0, 5)));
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
  Problems out;
  if (checking)
    if (std::string problem = DirectoryProblem(dirField); !problem.empty())
      out.push_back("conference " + std::to_string(number) + " directory " + dirField + " (" + problem +
                    "), the door leaves the conference out");
  AddConference(ctx, number, name, classChar, netId, dirField, group, flags);
  return out;
}

// Opens KAVEL.CNF where the door looks for it. Returns the path opened, or
// empty; `readError` tells of one that is there but cannot be read.
std::string OpenDoorConfig(Context& ctx, TextFile& file, std::string& readError) {
  for (const std::string& dir : {ctx.session.HostDir, ctx.session.Host.DataDir}) {
    std::string path = dir + "\\KAVEL.CNF";
    dos::Result e = OpenText(ctx, file, path, TextRead);
    if (e.Ok()) return path;
    if (e != dos::FileNotFound && e != dos::PathNotFound) {
      int err = errno;
      readError = "I/O error [" + std::to_string(e.Code()) + "] on file [" + path + "] (" + dos::ErrorFacts(path, e, err) + ")";
      return path;
    }
  }
  return {};
}

// Reads the open file line by line, each problem to `report` as it is met;
// `checking` makes a conference line out of its columns a finding instead
// of the end of the run, and looks at the directories the lines name. A
// byte-order mark before line 1 is skipped (`bom` tells of it).
void ReadLines(Context& ctx, TextFile& file, bool checking,
               const std::function<void(size_t, const std::string&)>& report, bool* bom = nullptr) {
  // A bad line ends the run by throwing; the file is closed on the way out.
  struct Closer {
    Context& ctx;
    TextFile& file;
    ~Closer() { CloseText(ctx, file); }
  } closer{ctx, file};
  std::string line;
  for (size_t number = 1; file.ReadLine(line); ++number) {
    if (number == 1 && line.starts_with(ByteOrderMark)) {
      line.erase(0, ByteOrderMark.size());
      if (bom) *bom = true;
    }
    if (line.size() > MaxLineLength) {
      report(number, "line is longer than " + std::to_string(MaxLineLength) + " characters, the rest is not used");
      line.resize(MaxLineLength);
    }
    if (line.empty()) continue;
    if (line.size() >= 3 && line[2] == '=') {
      for (const std::string& text : ReadKeywordLine(ctx, line, checking)) report(number, text);
    } else if (line[0] == '-' || line[0] == ';') {
      continue;
    } else if (std::string widened = line; checking && !WidenConferenceLine(widened).empty()) {
      const std::string fixed = KeywordWithBlanks(line);
      report(number, WidenConferenceLine(line) + ", the door ends here" +
                         (fixed.empty() ? "" : ": a keyword line has no blanks before its \"=\" (write it " + fixed + ")"));
    } else if (!checking) {
      ReadConferenceLine(ctx, line, false);
    } else {
      // The table's own refusals (a number used twice) end the door; the
      // check names them and reads on.
      try {
        for (const std::string& text : ReadConferenceLine(ctx, line, true)) report(number, text);
      } catch (const FatalErrorRaised& stop) {
        report(number, stop.Message + ", the door ends here");
      }
    }
  }
}

}  // namespace

// Warnings are logged as the lines are read, so those before a bad conference line are already in
// the log when the fatal error ends the run. Settings read up to then remain in ctx.
void ReadDoorConfig(Context& ctx) {
  TextFile file;
  std::string readError;
  const std::string path = OpenDoorConfig(ctx, file, readError);
  if (path.empty()) return;
  // One that is there but cannot be read is the sysop's to know of; the
  // defaults are used as when there is none.
  if (!readError.empty()) {
    WriteLog(ctx, readError + " - KAVEL.CNF not read, using the default settings");
    return;
  }
  ReadLines(ctx, file, false, [&](size_t line, const std::string& text) {
    WriteLog(ctx, "WARNING: " + path + " line " + std::to_string(line) + ": " + text);
  });
}

DoorConfigCheck CheckDoorConfig(Context& ctx) {
  DoorConfigCheck check;
  TextFile file;
  check.Path = OpenDoorConfig(ctx, file, check.ReadError);
  if (!check.Path.empty() && check.ReadError.empty())
    ReadLines(
        ctx, file, true, [&](size_t line, const std::string& text) { check.Findings.push_back({line, text}); },
        &check.ByteOrderMark);
  return check;
}

}  // namespace kavel
