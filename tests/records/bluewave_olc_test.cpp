// The Blue Wave reader's offline configuration text.
#include <gtest/gtest.h>

#include <string>

#include "door/records/bluewave_olc.h"
#include "door/records/bluewave_records.h"
#include "fixtures/lib/bluewave_fixture.h"

namespace kavel {
namespace {

// What MultiMail 0.52 wrote after GENERAL and KAVEL_CHAT were kept,
// SYSOPS added and NETMAIL dropped.
constexpr char MultiMailText[] =
    "[Global Mail Host Configuration]\r\n"
    "AreaChanges = ON\r\n"
    "\r\n"
    "[GENERAL]\r\n"
    "Scan = ALL\r\n"
    "\r\n"
    "[KAVEL_CHAT]\r\n"
    "Scan = ALL\r\n"
    "\r\n"
    "[SYSOPS]\r\n"
    "Scan = ALL\r\n"
    "\r\n";

// Both directions are checked against one value: the text must parse to this configuration, and
// the configuration must format to the same bytes. Whole objects are compared, so a parser that
// also touched a setting the text doesn't mention would fail here.
TEST(OfflineConfig, MultiMailsSubscriptionChangeIsTheWholeNewList) {
  OfflineConfig expected;
  expected.AreaChanges = true;
  expected.Areas = {{"GENERAL", OlcScan::All}, {"KAVEL_CHAT", OlcScan::All}, {"SYSOPS", OlcScan::All}};
  EXPECT_EQ(ParseOfflineConfig(MultiMailText), expected);
  // Written back, it is MultiMail's text byte for byte, and the fixture's.
  EXPECT_EQ(FormatOfflineConfig(expected), MultiMailText);
  // Pinning the fixture to the same literal keeps tests that build their input with it on the text
  // checked above.
  EXPECT_EQ(fixture::bluewave::MultiMailOlc({"GENERAL", "KAVEL_CHAT", "SYSOPS"}), MultiMailText);
}

// One line of the global section (under the documentation's section name)
// and what it sets; anything not understood leaves the setting unchanged.
TEST(OfflineConfig, GlobalKeywords) {
  struct Case {
    const char* Line;
    // A whole configuration, not one field, so a line that sets its own keyword but disturbs
    // another setting still fails. An empty one means the line must change nothing.
    OfflineConfig Expected;
  };
  // Starts from a default configuration and applies one change. The parameter is generic because
  // every lambda in the table has its own type.
  auto with = [](auto set) {
    OfflineConfig c;
    set(c);
    return c;
  };
  // The edges lie in the values. 32767 is the largest packet size taken, and 32768 is dropped, not
  // clamped. A semicolon opens a comment at the start of a line but is kept inside a password. In
  // "both , x" the blank before the comma goes, while the one after it stays in the password.
  // "Keyword =" gives a list that is present but empty, unlike no line at all.
  const Case cases[] = {
      {"MenuHotKeys=Yes", with([](OfflineConfig& c) { c.MenuHotKeys = true; })},
      {"  expertmenus \t=\t off", with([](OfflineConfig& c) { c.ExpertMenus = false; })},
      {"SkipUserMsgs = TRUE", with([](OfflineConfig& c) { c.SkipUserMsgs = true; })},
      {"ExtendedInfo = NO", with([](OfflineConfig& c) { c.ExtendedInfo = false; })},
      {"NumericExtensions = on", with([](OfflineConfig& c) { c.NumericExtensions = true; })},
      {"DoorGraphics = maybe", {}},
      {"NewFileList = ansi", with([](OfflineConfig& c) { c.NewFileList = FileListAnsi; })},
      {"NewFileList = OFF", with([](OfflineConfig& c) { c.NewFileList = FileListNone; })},
      {"NewFileList = HTML", {}},
      {"Password = Door,Se;cret", with([](OfflineConfig& c) { c.Password = OlcPassword{PasswordDoor, "Se;cret"}; })},
      {"Password = both , x", with([](OfflineConfig& c) { c.Password = OlcPassword{PasswordBoth, " x"}; })},
      {"Password = No", with([](OfflineConfig& c) { c.Password = OlcPassword{}; })},
      {"Password = Reader", {}},
      {"Password = Nobody,x", {}},
      {"MaxPacketSize = 300K", with([](OfflineConfig& c) { c.MaxPacketK = 300; })},
      {"MaxPacketSize = 0", with([](OfflineConfig& c) { c.MaxPacketK = 0; })},
      {"MaxPacketSize = 32767k", with([](OfflineConfig& c) { c.MaxPacketK = 32767; })},
      {"MaxPacketSize = 32768K", {}},
      {"MaxPacketSize = -5K", {}},
      {"Macro = Auto,read all", with([](OfflineConfig& c) { c.Macros = {{OlcMacro{"read all", true}}}; })},
      {"Macro = download", with([](OfflineConfig& c) { c.Macros = {{OlcMacro{"download", false}}}; })},
      {"Keyword =", with([](OfflineConfig& c) { c.Keywords.emplace(); })},
      {"AreaChanges = OFF", with([](OfflineConfig& c) { c.AreaChanges = false; })},
      {"; MenuHotKeys = ON", {}},
      {"TaglineStyle = ON", {}},
      {"MenuHotKeys ON", {}},
  };
  for (const Case& c : cases) {
    // Each line gets a text of its own, so no case can lean on an earlier one. The section header
    // is needed because keywords ahead of any section are ignored.
    const std::string text = std::string("[Global Mail Host Information]\r\n") + c.Line + "\r\n";
    EXPECT_EQ(ParseOfflineConfig(text), c.Expected) << c.Line;
  }
}

// Filters, keywords and macros each replace the whole list when any line
// of the kind is present.
TEST(OfflineConfig, ListLinesMakeTheWholeNewList) {
  // The kinds are interleaved on purpose: the Keyword line between the two Filter lines must not
  // end or restart the filter list, and each list keeps the order of its lines.
  const OfflineConfig c = ParseOfflineConfig(
      "[Global Mail Host Configuration]\r\n"
      "Filter = KAVEL\r\n"
      "Keyword = door\r\n"
      "Filter = Blue Wave\r\n"
      "Macro = one\r\n"
      "Macro = AUTO,two\r\n");
  EXPECT_EQ(c.Filters, (std::vector<std::string>{"KAVEL", "Blue Wave"}));
  EXPECT_EQ(c.Keywords, (std::vector<std::string>{"door"}));
  // Without a comma the whole value is the macro and its flag stays false; "AUTO,two" loses its
  // prefix, in any case, and sets the flag.
  EXPECT_EQ(c.Macros, (std::vector<OlcMacro>{{"one", false}, {"two", true}}));
}

TEST(OfflineConfig, AreaSectionsAndTheirScanTypes) {
  const OfflineConfig c = ParseOfflineConfig(
      "AreaChanges = ON\n"            // before any section: ignored
      "[GENERAL]\n"
      "Scan = PersOnly\n"
      "AreaChanges = OFF\n"           // not a keyword of an area
      "[ Sysops ]\n"
      "scan=Pers+All\n"
      "[CHAT]\n"
      "Scan = persall\n"
      "[NETMAIL]\n"
      "[LOCAL]\n"
      "Scan = Everything\n"
      "[Global Mail Host Configuration]\n"
      "AreaChanges = ON\n"
      "[LAST]\n"
      "Scan = all");                   // no final line end
  // Section names lose their outer blanks but keep their case, as "[ Sysops ]" shows. "Pers+All"
  // and "persall" mean the same scan. An area with no Scan line, or with an unknown type such as
  // "Everything", is still listed and gets All.
  const std::vector<OlcArea> expected = {
      {"GENERAL", OlcScan::PersonalOnly}, {"Sysops", OlcScan::PersonalAndAll}, {"CHAT", OlcScan::PersonalAndAll},
      {"NETMAIL", OlcScan::All},          {"LOCAL", OlcScan::All},             {"LAST", OlcScan::All}};
  EXPECT_EQ(c.Areas, expected);
  // The global section is recognised between area sections too, and doesn't appear as an area in
  // the list above.
  EXPECT_EQ(c.AreaChanges, true);
}

TEST(OfflineConfig, EverySettingSurvivesFormatAndParse) {
  OfflineConfig c;
  c.MenuHotKeys = true;
  c.ExpertMenus = false;
  c.SkipUserMsgs = true;
  c.ExtendedInfo = false;
  c.NumericExtensions = true;
  c.DoorGraphics = false;
  c.NewFileList = FileListText;
  c.Password = OlcPassword{PasswordReader, "hush"};
  c.MaxPacketK = 512;
  c.Filters = {"A", "B"};
  // Present but empty: the formatter has to write something for it, or parsing would bring back an
  // absent list and the comparison would fail.
  c.Keywords = std::vector<std::string>{};
  // One macro of each kind, so the flag must survive the text as well as the name.
  c.Macros = {{{"m1", false}, {"m2", true}}};
  c.AreaChanges = true;
  c.Areas = {{"GENERAL", OlcScan::All}, {"MINE", OlcScan::PersonalOnly}, {"ALLOFUS", OlcScan::PersonalAndAll}};
  EXPECT_EQ(ParseOfflineConfig(FormatOfflineConfig(c)), c);

  OfflineConfig none;
  // The value that "Password = No" parses to, here with nothing else set.
  none.Password = OlcPassword{};
  EXPECT_EQ(ParseOfflineConfig(FormatOfflineConfig(none)), none);
}

}  // namespace
}  // namespace kavel
