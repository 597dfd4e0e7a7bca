/*
 * Converts between the text of an offline configuration and an OfflineConfig. Parsing goes line by
 * line: a bracketed line selects the global section or opens a new area, and each keyword line
 * then goes to the handler of the current section. Formatting walks the same word tables the other
 * way, so one table entry serves both reading and writing. Global settings stay unset unless the
 * text gives a usable value, which keeps "not mentioned" distinct from "off" or "empty".
 */
#include "door/records/bluewave_olc.h"

#include "door/records/bluewave_records.h"
#include "door/records/text_helpers.h"

namespace kavel {

namespace {

using Flag = std::optional<bool> OfflineConfig::*;
// The member pointer lets a single loop set or write each of these flags, so a new on/off keyword
// of this kind needs only a table row.
struct FlagKeyword {
  std::string_view Upper;  // as compared
  std::string_view Name;   // as written
  Flag Member;
};
// Row order is the order of output. AREACHANGES is handled by name instead, and is written after
// the lists.
constexpr FlagKeyword FlagKeywords[] = {
    {"MENUHOTKEYS", "MenuHotKeys", &OfflineConfig::MenuHotKeys},
    {"EXPERTMENUS", "ExpertMenus", &OfflineConfig::ExpertMenus},
    {"SKIPUSERMSGS", "SkipUserMsgs", &OfflineConfig::SkipUserMsgs},
    {"EXTENDEDINFO", "ExtendedInfo", &OfflineConfig::ExtendedInfo},
    {"NUMERICEXTENSIONS", "NumericExtensions", &OfflineConfig::NumericExtensions},
    {"DOORGRAPHICS", "DoorGraphics", &OfflineConfig::DoorGraphics},
};

// Upper is matched when reading; Value is matched when writing, and Name is what gets written.
struct Word {
  std::string_view Upper, Name;
  uint8_t Value;
};
constexpr Word FileListWords[] = {
    {"OFF", "OFF", FileListNone}, {"TEXT", "TEXT", FileListText}, {"ANSI", "ANSI", FileListAnsi}};
// PasswordNone has no row: "No" carries no comma and text, so both directions treat it separately.
constexpr Word PasswordWords[] = {
    {"DOOR", "Door", PasswordDoor}, {"READER", "Reader", PasswordReader}, {"BOTH", "Both", PasswordBoth}};
// The documentation's spellings beside MultiMail's.
constexpr Word ScanWords[] = {
    {"ALL", "ALL", uint8_t(OlcScan::All)},
    {"PERSONLY", "PERSONLY", uint8_t(OlcScan::PersonalOnly)},
    {"PERSALL", "PERSALL", uint8_t(OlcScan::PersonalAndAll)},
    {"PERS+ALL", "PERSALL", uint8_t(OlcScan::PersonalAndAll)},
};

// The largest value of int16_t, the type of InfHeader::MaxPacketK.
constexpr uint16_t MaxPacketKLimit = 32767;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the same text, so it lives no longer than that text does.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// The first match wins. The pointer leads into the table itself; nullptr means the word is
// unknown.
template <size_t N>
const Word* FindWord(const Word (&words)[N], std::string_view text) {
  for (const Word& w : words)
    if (UpperEquals(text, w.Upper)) return &w;
  return nullptr;
}

// An empty result means the word was not understood, which callers must keep apart from a plain
// false.
std::optional<bool> FlagValue(std::string_view v) {
  for (std::string_view on : {"ON", "YES", "TRUE"})
    if (UpperEquals(v, on)) return true;
  for (std::string_view off : {"OFF", "NO", "FALSE"})
    if (UpperEquals(v, off)) return false;
  return std::nullopt;
}

// "NO" gives type PasswordNone and empty text. "Door,abc" gives PasswordDoor and "abc".
std::optional<OlcPassword> PasswordValue(std::string_view v) {
  if (UpperEquals(v, "NO")) return OlcPassword{};
  const size_t comma = v.find(',');
  // A type without a comma, or with nothing after it, is refused, so the setting stays as it was.
  if (comma == std::string_view::npos || comma + 1 == v.size()) return std::nullopt;
  const Word* type = FindWord(PasswordWords, Trimmed(v.substr(0, comma)));
  if (!type) return std::nullopt;
  // Only the first comma separates. Later commas, and blanks directly after the first, belong to
  // the password.
  return OlcPassword{type->Value, std::string(v.substr(comma + 1))};
}

// "<n>K", the K optional.
std::optional<uint16_t> PacketSizeValue(std::string_view v) {
  // The second trim lets "64 K" read as 64, just like "64K" and "64".
  if (!v.empty() && (v.back() == 'K' || v.back() == 'k')) v = Trimmed(v.substr(0, v.size() - 1));
  // At most five digits means at most 99999, so the sum below cannot overflow before the limit is
  // checked.
  if (v.empty() || v.size() > 5) return std::nullopt;
  uint32_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n > MaxPacketKLimit) return std::nullopt;
  return static_cast<uint16_t>(n);
}

// "Auto,hello" becomes the text "hello" with Auto set; without the mark the whole value is the
// text.
OlcMacro MacroValue(std::string_view v) {
  constexpr std::string_view AutoMark = "AUTO,";
  if (v.size() >= AutoMark.size() && UpperEquals(v.substr(0, AutoMark.size()), AutoMark))
    return {std::string(v.substr(AutoMark.size())), true};
  return {std::string(v), false};
}

// A list keyword's first line starts a new list.
template <class T>
std::vector<T>& ListOf(std::optional<std::vector<T>>& list) {
  // Later lines find the list present and add to it.
  if (!list) list.emplace();
  return *list;
}

void ApplyGlobal(OfflineConfig& c, std::string_view key, std::string_view value) {
  for (const FlagKeyword& k : FlagKeywords)
    if (UpperEquals(key, k.Upper)) {
      // A value that is not understood leaves any earlier setting in place.
      if (auto on = FlagValue(value)) c.*k.Member = on;
      return;
    }
  if (UpperEquals(key, "NEWFILELIST")) {
    if (const Word* w = FindWord(FileListWords, value)) c.NewFileList = w->Value;
  } else if (UpperEquals(key, "PASSWORD")) {
    if (auto p = PasswordValue(value)) c.Password = std::move(p);
  } else if (UpperEquals(key, "MAXPACKETSIZE")) {
    if (auto k = PacketSizeValue(value)) c.MaxPacketK = k;
  } else if (UpperEquals(key, "FILTER")) {
    // The list is created before the value is tested, so "Filter =" alone yields a present but
    // empty list, which clears the old filters. Keyword and Macro work the same way.
    auto& list = ListOf(c.Filters);
    if (!value.empty()) list.emplace_back(value);
  } else if (UpperEquals(key, "KEYWORD")) {
    auto& list = ListOf(c.Keywords);
    if (!value.empty()) list.emplace_back(value);
  } else if (UpperEquals(key, "MACRO")) {
    auto& list = ListOf(c.Macros);
    if (!value.empty()) list.push_back(MacroValue(value));
  } else if (UpperEquals(key, "AREACHANGES")) {
    if (auto on = FlagValue(value)) c.AreaChanges = on;
  }
}

void ApplyArea(OlcArea& area, std::string_view key, std::string_view value) {
  if (!UpperEquals(key, "SCAN")) return;
  const Word* w = FindWord(ScanWords, value);
  // An unknown word sets All even if an earlier Scan line of this area chose something else.
  area.Scan = w ? static_cast<OlcScan>(w->Value) : OlcScan::All;
}

// None holds before the first section line and after an empty "[]"; keyword lines are then
// dropped.
enum class Section : uint8_t { None, Global, Area };

void AddLine(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(" = ").append(value).append("\r\n");
}

}  // namespace

OfflineConfig ParseOfflineConfig(std::string_view text) {
  OfflineConfig c;
  Section section = Section::None;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trimmed(text.substr(at, end - at));
    // Of a CR LF pair only the CR is stepped over. The LF then ends an empty line, which is
    // skipped, so CR, LF and CR LF endings all work.
    at = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // The last bracket closes the name, so a tag may contain "]" itself. Without a closing
      // bracket the rest of the line is the name.
      const size_t close = line.rfind(']');
      const std::string_view name =
          Trimmed(line.substr(1, close == std::string_view::npos || close == 0 ? std::string_view::npos : close - 1));
      constexpr std::string_view GlobalMark = "GLOBAL MAIL HOST";
      // Only the start has to match, so the word "Configuration" may be missing or different.
      if (name.size() >= GlobalMark.size() && UpperEquals(name.substr(0, GlobalMark.size()), GlobalMark)) {
        section = Section::Global;
      } else if (name.empty()) {
        section = Section::None;
      } else {
        section = Section::Area;
        c.Areas.push_back({std::string(name), OlcScan::All});
      }
      continue;
    }
    // The first "=" separates, so a value may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, eq));
    const std::string_view value = Trimmed(line.substr(eq + 1));
    // Section::Area is set only together with a push to Areas, so back() has an element here.
    if (section == Section::Global) ApplyGlobal(c, key, value);
    else if (section == Section::Area) ApplyArea(c.Areas.back(), key, value);
  }
  return c;
}

std::string FormatOfflineConfig(const OfflineConfig& c) {
  std::string out = "[Global Mail Host Configuration]\r\n";
  for (const FlagKeyword& k : FlagKeywords)
    if (const auto& on = c.*k.Member) AddLine(out, k.Name, *on ? "ON" : "OFF");
  if (c.NewFileList)
    for (const Word& w : FileListWords)
      if (w.Value == *c.NewFileList) AddLine(out, "NewFileList", w.Name);
  if (c.Password) {
    // No row of PasswordWords has this value, so the loop below adds no second line.
    if (c.Password->Type == PasswordNone) AddLine(out, "Password", "No");
    for (const Word& w : PasswordWords)
      if (w.Value == c.Password->Type) AddLine(out, "Password", std::string(w.Name) + "," + c.Password->Text);
  }
  if (c.MaxPacketK) AddLine(out, "MaxPacketSize", NumberText(*c.MaxPacketK) + "K");
  // An empty list is written as one empty line, so that it still replaces.
  auto list = [&](std::string_view key, const auto& items, auto text) {
    if (!items) return;
    if (items->empty()) AddLine(out, key, "");
    for (const auto& item : *items) AddLine(out, key, text(item));
  };
  list("Filter", c.Filters, [](const std::string& s) { return s; });
  list("Keyword", c.Keywords, [](const std::string& s) { return s; });
  list("Macro", c.Macros, [](const OlcMacro& m) { return (m.Auto ? "Auto," : "") + m.Text; });
  if (c.AreaChanges) AddLine(out, "AreaChanges", *c.AreaChanges ? "ON" : "OFF");
  out += "\r\n";
  for (const OlcArea& a : c.Areas) {
    out.append("[").append(a.EchoTag).append("]\r\n");
    // PersonalAndAll has two rows; the break keeps it to one line, with the first row's spelling.
    for (const Word& w : ScanWords)
      if (w.Value == uint8_t(a.Scan)) {
        AddLine(out, "Scan", w.Name);
        break;
      }
    out += "\r\n";
  }
  return out;
}

}  // namespace kavel
