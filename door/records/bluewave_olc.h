// <ID>.OLC, the Blue Wave reader's offline configuration: an INI-style text
// of a global section and one section per area the caller keeps. Every
// global setting is optional: one the reader left out is left unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

enum class OlcScan : uint8_t { All, PersonalOnly, PersonalAndAll };

struct OlcArea {
  std::string EchoTag;       // the section's name as written
  OlcScan Scan = OlcScan::All;
  bool operator==(const OlcArea&) const = default;
};

struct OlcMacro {
  std::string Text;
  bool Auto = false;  // runs at download
  bool operator==(const OlcMacro&) const = default;
};

struct OlcPassword {
  uint8_t Type = 0;    // the PasswordNone .. PasswordBoth of bluewave_records.h
  std::string Text;    // plain, not shifted
  bool operator==(const OlcPassword&) const = default;
};

struct OfflineConfig {
  std::optional<bool> MenuHotKeys, ExpertMenus, SkipUserMsgs, ExtendedInfo, NumericExtensions,
      DoorGraphics;
  std::optional<uint8_t> NewFileList;  // FileListNone, FileListText, FileListAnsi
  std::optional<OlcPassword> Password;
  std::optional<uint16_t> MaxPacketK;  // 0: no limit
  // When present, the whole new list of that kind.
  std::optional<std::vector<std::string>> Filters, Keywords;
  std::optional<std::vector<OlcMacro>> Macros;
  // On: Areas is the caller's whole new subscription list.
  std::optional<bool> AreaChanges;
  std::vector<OlcArea> Areas;  // in the text's order
  bool operator==(const OfflineConfig&) const = default;
};

// Keywords and flag words are read without regard to case; blanks around
// "=" and before a line are ignored, a line whose first other character is
// ";" is a comment, unknown keywords and values that are not understood
// are passed over. An area's missing or unknown Scan reads as All.
OfflineConfig ParseOfflineConfig(std::string_view text);
// The text as MultiMail writes it: CR LF lines, " = " between keyword and
// value, a blank line after each section.
std::string FormatOfflineConfig(const OfflineConfig& config);

}  // namespace kavel
