// The manual pages and the sysop guide: lint-clean pages whose references
// resolve, and a guide whose tables and example match the door.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "door/data/front_settings.h"
#include "tests/install/install_fixture.h"

namespace kavel::test {
namespace {

const std::string ManDir = KAVEL_SOURCE_DIR "/docs/man";
const std::string Guide = KAVEL_SOURCE_DIR "/docs/sysop-guide.md";

TEST(ManualPages, LintCleanAndTheirReferencesExist) {
  const std::vector<std::string> pages = {"kavel.8", "kvcall.8", "kvuser.8", "kvconv.8", "dirfix.8", "kavel.cnf.5"};
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    std::string path = ManDir + "/" + page;
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    // Every message counts, down to style, but for references to pages
    // that are not installed on this machine: those are checked below.
    ShellResult lint = RunShell("mandoc -Tlint -W style " + ShellQuoted(path) + " 2>&1");
    std::string left;
    std::istringstream lines(lint.out);
    for (std::string line; std::getline(lines, line);)
      if (!Contains(line, "referenced manual not found")) left += line + "\n";
    EXPECT_EQ(left, "");

    std::string text = ReadFile(path);
    std::regex xr(R"(\.Xr ([a-z.]+) ([0-9]))");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), xr); m != std::sregex_iterator(); ++m) {
      std::string target = (*m)[1].str() + "." + (*m)[2].str();
      EXPECT_TRUE(std::filesystem::is_regular_file(ManDir + "/" + target)) << target;
    }
  }
}

// A table row of the guide whose first cell is `name`.
bool GuideHasRow(const std::string& guide, const std::string& name) {
  return Contains(guide, "\n| `" + name + "` |");
}

TEST(SysopGuide, TablesCoverEveryOptionLetterAndKeyword) {
  std::string guide = ReadFile(Guide);
  // The option letters as the door's own usage screen lists them.
  ShellResult usage = RunShell(CleanEnvironment() + " GTPATH=/nowhere " + std::string(KAVEL_BIN_DIR) + "/kavel .");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(usage.out, m, std::regex(R"(\n +(\.2[A-Z]+)\n)"))) << usage.out;
  std::string letters = m[1].str().substr(1);
  EXPECT_EQ(letters.size(), 24u) << letters;
  for (char letter : letters) EXPECT_TRUE(GuideHasRow(guide, std::string(1, letter))) << letter;
  for (const char* key : {"ID", "SN", "BN", "BC", "BP", "BU", "WE", "NE", "BY", "MA", "MP", "DN", "NS", "SP", "IR",
                          "ML", "MW", "QE"})
    EXPECT_TRUE(GuideHasRow(guide, key)) << key;
}

// The example KAVEL.CNF: the fenced block after "A complete example".
std::string GuideExample() {
  std::string guide = ReadFile(Guide);
  size_t start = guide.find("A complete example");
  if (start == std::string::npos) return {};
  start = guide.find("```\n", start);
  if (start == std::string::npos) return {};
  start += 4;
  size_t end = guide.find("```\n", start);
  return end == std::string::npos ? std::string() : guide.substr(start, end - start);
}

// The directories the example's conference lines serve, made on the board
// as the sysop would: column 29 on, without a network, flags and group.
void MakeConferenceDirectories(const std::string& example, const std::string& board) {
  std::istringstream lines(example);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 29 || line[6] != '|') continue;
    std::string dirField = line.substr(28);
    if (dirField.size() > 2 && dirField[2] == '=') dirField.erase(0, 3);
    dirField = dirField.substr(0, dirField.find_first_of(",/"));
    ASSERT_TRUE(dirField.starts_with("C:\\")) << dirField;
    std::string native = board + "/" + dirField.substr(3);
    for (char& c : native)
      if (c == '\\') c = '/';
    std::filesystem::create_directories(native);
  }
}

TEST(SysopGuide, ExampleConfigurationIsReadWithoutAWarning) {
  std::string example = GuideExample();
  ASSERT_TRUE(Contains(example, "\nID=")) << example;
  TempDir dir;
  std::string board = dir / "board";
  std::filesystem::create_directories(dir / "work");
  ASSERT_EQ(RunShell(std::string(KAVEL_BIN_DIR) + "/mkboard --preset demo " + ShellQuoted(board)).exitCode, 0);
  WriteFile(board + "/GT/KAVEL.CNF", example);
  MakeConferenceDirectories(example, board);

  // Stand-ins from the build directory, beside the door.
  ShellResult run = RunShell(CleanEnvironment() + " PATH=" + KAVEL_BIN_DIR + ":/usr/bin:/bin DOS_DRIVE_C=" + ShellQuoted(board) +
                             " DOS_DRIVE_D=" + ShellQuoted(dir / "work") + " GTPATH='C:\\GT' " + KAVEL_BIN_DIR +
                             "/kavel . D: /PD:John Doe 'C:\\GT\\QWK' </dev/null 2>&1");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::string log = ReadFile(board + "/GT/KAVEL.LOG");
  for (const char* bad : {"WARNING", "Fatal Error", "SORRY"}) {
    EXPECT_FALSE(Contains(run.out, bad)) << bad << "\n" << run.out;
    EXPECT_FALSE(Contains(log, bad)) << bad << "\n" << log;
  }
  // Read, not skipped: the packet carries the example's id, board name and
  // the conferences of its own.
  std::string packet = board + "/GT/QWK/HARBOUR.QWK";
  ASSERT_TRUE(std::filesystem::is_regular_file(packet)) << run.out;
  std::string control = RunShell("unzip -p " + ShellQuoted(packet) + " CONTROL.DAT").out;
  for (const char* text : {"Harbour Light BBS\r\n", "Door Chat", "QWK Help", "FN Readers"})
    EXPECT_TRUE(Contains(control, text)) << text << "\n" << control;
}

// The front end's settings as the package ships them: read without a
// problem, the logon limits at the defaults kvcall(8) gives, and every
// setting they hold described there.
TEST(FrontEndSettings, TheShippedExampleShowsTheDefaultsAndIsDocumented) {
  const std::string example = KAVEL_SOURCE_DIR "/packaging/kvcall.conf";
  FrontSettings read, defaults;
  std::vector<SettingsProblem> problems;
  ASSERT_TRUE(ReadFrontSettings(example, read, problems));
  for (const SettingsProblem& p : problems) ADD_FAILURE() << p.Line << ": " << p.Text;
  EXPECT_EQ(read.Door, defaults.Door);
  EXPECT_EQ(read.Options, defaults.Options);
  EXPECT_EQ(read.Tries, defaults.Tries);
  EXPECT_EQ(read.FailureDelaySeconds, defaults.FailureDelaySeconds);
  EXPECT_EQ(read.NameLockout.Failures, defaults.NameLockout.Failures);
  EXPECT_EQ(read.NameLockout.Minutes, defaults.NameLockout.Minutes);
  EXPECT_EQ(read.AddressLockout.Failures, defaults.AddressLockout.Failures);
  EXPECT_EQ(read.AddressLockout.Minutes, defaults.AddressLockout.Minutes);
  EXPECT_EQ(read.LogonTimeoutSeconds, defaults.LogonTimeoutSeconds);
  EXPECT_EQ(read.FirstLogonSetsPassword, defaults.FirstLogonSetsPassword);
  EXPECT_EQ(read.KeyLogons, defaults.KeyLogons);
  EXPECT_EQ(read.TimeLimitMinutes, defaults.TimeLimitMinutes);
  EXPECT_EQ(read.ConnectSpeed, defaults.ConnectSpeed);

  // The settings the page describes: the items of its lists.
  std::set<std::string> described;
  std::istringstream page(ReadFile(ManDir + "/kvcall.8"));
  for (std::string line; std::getline(page, line);) {
    if (!line.starts_with(".It ")) continue;
    std::istringstream words(line);
    for (std::string word, last; words >> word; last = word)
      if (last == "Cm") described.insert(word);
  }
  std::istringstream lines(ReadFile(example));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::string key = line.substr(0, line.find('='));
    if (key.starts_with("DOS_DRIVE_")) key = "DOS_DRIVE_";
    EXPECT_TRUE(described.contains(key)) << key;
  }
}

}  // namespace
}  // namespace kavel::test
