// The C)onfig command in-process: the screen's rows and columns, every
// key's change shown in place, the board's archivers and protocols, the
// number ranges, and the record stored on leaving.
#include <functional>
#include <string>

#include "door/data/packet_format_file.h"
#include "door/menus/config_editor.h"
#include "door/records/text_helpers.h"
#include "tests/menus/menu_board.h"

namespace kavel::test {
namespace {

// Drives the configuration editor with scripted keys and checks three places a setting can show:
// the screen, the control record in memory and the record stored for the caller. A test prepares
// the board, calls Start, then passes Edit a key string that must also leave the editor, normally
// ending in M and Enter. Screen text is read after the editor has returned, so the last page drawn
// has to be still standing. Edit can be called again after one Start, and the next run then begins
// from the values the previous one left. The parameterised cases carry the keys together with the
// expected text and stored value.
bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

class ConfigTest : public MenuTest {
 protected:
  // The keys are queued before the editor runs, so one string has to answer its prompts in order:
  // "S\r4\r5\r" opens a setting, gives a first answer and then a second one.
  void Edit(const std::string& keys) {
    Keys(keys);
    Run([&] { ConfigEditor(ctx()); });
  }
  // Text at a row from a column (1-based), n characters.
  std::string At(int row, int col, size_t n) const { return Row(row).substr(col - 1, n); }
  // Reads the record back from storage rather than from the context, so a change that stayed in
  // memory does not pass. A missing record is reported as a failure, and the default record
  // returned in its place lets the test go on without dereferencing an empty optional. ASSERT_TRUE
  // cannot be used here because it needs a function returning void.
  ControlRecord Stored() {
    auto r = StoredRecord("JOHN DOE");
    EXPECT_TRUE(r);
    return r.value_or(ControlRecord{});
  }
};

TEST_F(ConfigTest, ScreenShowsEveryRowAtItsColumns) {
  Start();
  Edit("M\r");
  EXPECT_EQ(At(1, 30, 20), "Configuration Editor");
  EXPECT_EQ(Row(2), std::string(79, '\xC4') + " ");
  // A label padded to its value column, from the half's first column.
  auto left = [](const std::string& label, int col, const std::string& value) {
    // Columns count from 1, so the label fills col - 1 characters: with column 40 the label takes
    // 39, and "ZIP" ends at column 42, which is why row 3 is compared over 42 characters.
    return PadRight(label, static_cast<size_t>(col - 1)) + value;
  };
  // Continues a left half of exactly 38 characters. The separator takes columns 39 to 41 with the
  // bar at 40, the label is padded over columns 42 to 76 (77 - 42 = 35), the three-character value
  // stands at 77 to 79 and a blank fills column 80. A value of another width would break the
  // comparison with the 80-column row.
  auto right = [](const std::string& label, const std::string& value) {
    return " \xB3 " + PadRight(label, 77 - 42) + value + " ";
  };
  EXPECT_EQ(Row(3).substr(0, 42), left("A) Archive/Compression method", 40, "ZIP"));
  EXPECT_EQ(Row(4), PadRight(left("T) Transfer protocol", 40, "Z-Modem"), 80));
  EXPECT_EQ(Row(5), std::string(39, '\xC4') + "\xC2" + std::string(39, '\xC4') + " ");
  EXPECT_EQ(Row(6), left("F) Check for new files", 31, "     YES") +
                        right("P) Prompt to start download", " NO"));
  EXPECT_EQ(Row(7), left("B) Check for new bulletins", 31, "     YES") +
                        right("L) Auto-logoff after download", "YES"));
  // The right half has a rule in this row instead of a setting, so the bar at column 40 becomes a
  // branch to the right.
  EXPECT_EQ(Row(8), left("W) Send WELCOME file", 33, "ALWAYS") + " \xC3" + std::string(39, '\xC4') + " ");
  // The value field is 21 wide here, columns 18 to 38, and right-aligned; it still ends where the
  // other left-hand values end.
  EXPECT_EQ(Row(9), left("N) Send NEWS file", 18, PadLeft("ALWAYS", 21)) +
                        right("Z) Send packet if no messages", " NO"));
  EXPECT_EQ(Row(10), left("G) Send GOODBYE file", 33, "ALWAYS") + right("R) Send your replies", " NO"));
  EXPECT_EQ(Row(11), left("X) Send index (.NDX) files", 36, "YES") +
                         right("J) List only joined areas in .DAT", " NO"));
  EXPECT_EQ(Row(12), left("K) Packet format", 30, "      QWK") + right("I) Include hidden message headers", " NO"));
  EXPECT_EQ(Row(13), std::string(39, '\xC4') + "\xC1" + std::string(39, '\xC4') + " ");
  EXPECT_EQ(Row(14), PadRight(left("S) Download/logoff prompt timeout", 40, "15 Seconds"), 80));
  EXPECT_EQ(Row(15), PadRight(left("O) Last read offset when joining", 40, "50"), 80));
  EXPECT_EQ(Row(16), PadRight(left("C) Maximum messages per conference", 40, "100"), 80));
  EXPECT_EQ(Row(17), PadRight(left("Q) Maximum messages per QWK packet", 40, "500"), 80));
  EXPECT_EQ(Row(18), PadRight(left("D) Maximum size of MESSAGES.DAT", 40, "512 K Bytes"), 80));
  EXPECT_EQ(Row(19), std::string(79, '\xC4') + " ");
  EXPECT_TRUE(Has(shown, "H)elp M)enu or letter of setting to change: ")) << shown;
  EXPECT_TRUE(Has(Log(), "C)onfig"));
}

// A flag's key, where its value stands, what it shows after one press and
// the field it flips.
struct ToggleCase {
  const char* name;
  char key;
  int row, col;
  // Padded to the field's full width, as in " NO" over "YES": its length decides how many columns
  // are compared, so a leftover character of the old value would be noticed.
  std::string after;
  bool ControlRecord::*field;
};

class ToggleTest : public ConfigTest, public ::testing::WithParamInterface<ToggleCase> {};

// Reads the flag before the editor runs and expects its opposite afterwards, so the check on the
// record does not depend on the flag's starting value. The expected text does: a changed default
// needs a changed text in the case.
TEST_P(ToggleTest, FlipsInPlaceAndIsStoredOnLeaving) {
  const ToggleCase& c = GetParam();
  Start();
  const bool before = ctx().control.*c.field;
  Edit(std::string(1, c.key) + "\rM\r");
  EXPECT_EQ(At(c.row, c.col, c.after.size()), c.after) << Screen();
  EXPECT_EQ(ctx().control.*c.field, !before);
  EXPECT_EQ(Stored().*c.field, !before);
}

INSTANTIATE_TEST_SUITE_P(
    Config, ToggleTest,
    ::testing::Values(
        // P asks whether to prompt: it shows the negation of AutoDownload.
        ToggleCase{"PromptBeforeDownload", 'P', 6, 77, "YES", &ControlRecord::AutoDownload},
        ToggleCase{"AutoLogoff", 'L', 7, 77, " NO", &ControlRecord::AutoLogoff},
        ToggleCase{"Welcome", 'W', 8, 33, " NEVER", &ControlRecord::SendWelcome},
        ToggleCase{"ZeroPacket", 'Z', 9, 77, "YES", &ControlRecord::ZeroPacket},
        ToggleCase{"Goodbye", 'G', 10, 33, " NEVER", &ControlRecord::SendGoodbye},
        ToggleCase{"OwnReplies", 'R', 10, 77, "YES", &ControlRecord::SendOwnReplies},
        ToggleCase{"Indexes", 'X', 11, 36, " NO", &ControlRecord::SendNdx},
        ToggleCase{"JoinedOnly", 'J', 11, 77, "YES", &ControlRecord::JoinedOnlyDat},
        ToggleCase{"HiddenHeaders", 'I', 12, 77, "YES", &ControlRecord::HiddenHeaders},
        ToggleCase{"NewFiles", 'F', 6, 31, "      NO", &ControlRecord::ListNewFiles},
        ToggleCase{"Bulletins", 'B', 7, 31, "      NO", &ControlRecord::NewBulletins}),
    [](const auto& info) { return std::string(info.param.name); });

// DISABLED is only what the screen shows. Pressing F and B must leave the caller's own two flags
// true in the stored record, so that a board's restriction does not overwrite a preference.
TEST_F(ConfigTest, ScansTheBoardDoesNotOfferShowDisabledAndStayAsTheyAre) {
  board.Drop->Authorities = "NB";
  Start(".N");
  EXPECT_EQ(At(6, 31, 8), "        ");  // nothing drawn yet
  Edit("F\rB\rM\r");
  EXPECT_EQ(At(6, 31, 8), "DISABLED");
  EXPECT_EQ(At(7, 31, 8), "DISABLED");
  EXPECT_TRUE(Stored().ListNewFiles);
  EXPECT_TRUE(Stored().NewBulletins);
}

// The news setting by option: one press, then another.
struct NewsCase {
  const char* name;
  std::string options;
  std::string drawn, once, twice;
  uint8_t storedAfterTwo;
};

// The word on the screen depends on the start option as well as on the number: NewsMode 1 reads
// ALWAYS with ".", NEVER with ".C" and FORCED with ".A".
class NewsTest : public ConfigTest, public ::testing::WithParamInterface<NewsCase> {};

// Runs the editor three times after one Start: to look, to press N once and to press it again. Two
// presses must come back to the first value, or with the forced option never leave it.
TEST_P(NewsTest, CyclesOrStaysForced) {
  const NewsCase& c = GetParam();
  Start(c.options);
  Edit("M\r");
  EXPECT_EQ(At(9, 18, 21), std::string(21 - c.drawn.size(), ' ') + c.drawn);
  shown.clear();
  Edit("N\rM\r");
  // Compares columns 27 to 38, just wide enough for the 12 characters of "WHEN UPDATED". An
  // expected text longer than 12 would make the unsigned subtraction wrap.
  EXPECT_EQ(At(9, 27, 12), std::string(12 - c.once.size(), ' ') + c.once);
  Edit("N\rM\r");
  EXPECT_EQ(At(9, 27, 12), std::string(12 - c.twice.size(), ' ') + c.twice);
  EXPECT_EQ(Stored().NewsMode, c.storedAfterTwo);
}

INSTANTIATE_TEST_SUITE_P(
    Config, NewsTest,
    ::testing::Values(NewsCase{"Plain", ".", "ALWAYS", "WHEN UPDATED", "ALWAYS", 1},
                      NewsCase{"OnMeansNever", ".C", " NEVER", "WHEN UPDATED", " NEVER", 1},
                      NewsCase{"Forced", ".A", "FORCED", "FORCED", "FORCED", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, ArchiverWithPkzipOnlyIsRefused) {
  Start();
  Edit("A\rM\r");
  EXPECT_TRUE(Has(shown, "SORRY: Only PKZIP is available")) << shown;
  // The tail of "Z)ip" must not appear either: with a single archiver the choice is not asked at
  // all, so the M that follows answers the main prompt.
  EXPECT_FALSE(Has(shown, ")ip")) << shown;
  EXPECT_EQ(Stored().Archiver, 'Z');
}

// The archivers the board has: what the prompt offers, the keys typed and
// the archiver stored.
struct ArchiverCase {
  const char* name;
  std::vector<std::string> programs;
  std::string prompt, keys;
  std::string refusal;
  char stored;
  // Expected text on the screen; in the test body it is c.shown, while plain shown is the
  // fixture's transcript.
  std::string shown;  // row 3 from column 40
};

class ArchiverTest : public ConfigTest, public ::testing::WithParamInterface<ArchiverCase> {};

// The programs are added before Start. A refused key leaves the choice open: with only arj
// present, L is answered with the refusal and the A after it is stored. Either lha or lharc makes
// L)zh available.
TEST_P(ArchiverTest, OffersOnlyWhatTheBoardHas) {
  const ArchiverCase& c = GetParam();
  AddPrograms(c.programs);
  Start();
  Edit("A\r" + c.keys + "M\r");
  EXPECT_TRUE(Has(shown, c.prompt)) << shown;
  if (!c.refusal.empty()) {
    EXPECT_TRUE(Has(shown, c.refusal)) << shown;
  }
  EXPECT_EQ(Stored().Archiver, c.stored);
  EXPECT_EQ(At(3, 40, c.shown.size()), c.shown) << Screen();
}

INSTANTIATE_TEST_SUITE_P(
    Config, ArchiverTest,
    ::testing::Values(
        ArchiverCase{"ArjAndLha", {"arj", "lha"}, "Z)ip A)rj L)zh: ", "L\r", "", 'L', "LZH"},
        ArchiverCase{"ArjOnly", {"arj"}, "Z)ip A)rj: ", "L\rA\r", "SORRY: Your entry is invalid", 'A',
                     "ARJ"},
        ArchiverCase{"LharcOnly", {"lharc"}, "Z)ip L)zh: ", "A\rL\r", "SORRY: Your entry is invalid",
                     'L', "LZH"},
        ArchiverCase{"EscKeepsZip", {"arj"}, "Z)ip A)rj: ", "\x1b", "", 'Z', "ZIP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, RedrawAtTheArchiverChoiceAsksItAgain) {
  AddPrograms({"arj"});
  Start();
  // The literal is split because a hex escape takes every hex digit after it, and A is one. The
  // second A answers the repeated archiver choice, not the main prompt.
  Edit("A\r\xff" "A\rM\r");
  size_t titles = 0;
  for (size_t at = shown.find("Configuration Editor"); at != std::string::npos;
       at = shown.find("Configuration Editor", at + 1))
    ++titles;
  // One title from opening the editor and one from the redraw.
  EXPECT_EQ(titles, 2u);
  EXPECT_EQ(Stored().Archiver, 'A');
}

struct ProtocolCase {
  const char* name;
  std::string options;
  std::vector<std::string> programs;
  std::string prompt, keys;
  char stored;
  std::string text;
};

class ProtocolTest : public ConfigTest, public ::testing::WithParamInterface<ProtocolCase> {};

// The prompt fragments end in the colon, so a protocol offered after the expected last one fails
// the match. In the Plain case G and H are not on offer and must be passed over before B is
// stored.
TEST_P(ProtocolTest, OffersOnlyWhatTheBoardHas) {
  const ProtocolCase& c = GetParam();
  AddPrograms(c.programs);
  Start(c.options);
  Edit("T\r" + c.keys + "M\r");
  EXPECT_TRUE(Has(shown, c.prompt)) << shown;
  EXPECT_EQ(Stored().Protocol, c.stored);
  // The old text was longer: it is cleared.
  EXPECT_EQ(Row(4).substr(39), c.text + std::string(41 - c.text.size(), ' ')) << Screen();
}

INSTANTIATE_TEST_SUITE_P(
    Config, ProtocolTest,
    ::testing::Values(
        ProtocolCase{"Plain", ".", {}, "Z)modem   X)modem   Y)modem   Ymodem(B)atch: ", "G\rH\rB\r", 'B',
                     "Y-Modem Batch"},
        ProtocolCase{"YmodemG", ".G", {}, "Ymodem(B)atch   Ymodem(G): ", "G\r", 'G', "Y-Modem G"},
        ProtocolCase{"HsLink", ".", {"hslink"}, "Ymodem(B)atch   H)S/Link: ", "H\r", 'H', "HS/Link"},
        ProtocolCase{"XModem", ".", {}, "Ymodem(B)atch: ", "X\r", 'X', "X-Modem"}),
    [](const auto& info) { return std::string(info.param.name); });

// Number settings: keys typed at the prompt, the prompt's text, what is
// refused, and where the stored value shows.
struct NumberCase {
  const char* name;
  std::string keys;
  std::string prompt, refusal;
  int row;
  std::string value;
  // A function instead of a member pointer, because a member pointer is tied to one field type
  // while this takes whatever converts to int.
  std::function<int(const ControlRecord&)> field;
  int stored;
};

class NumberTest : public ConfigTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberTest, AsksWithinItsRange) {
  const NumberCase& c = GetParam();
  Start();
  // The board's maxima as start-up left them (scaled to the caller's speed).
  ctx().config.BoardMaxPerConference = 200;
  ctx().config.BoardMaxPerPacket = 900;
  Edit(c.keys + "M\r");
  EXPECT_TRUE(Has(shown, c.prompt)) << shown;
  if (!c.refusal.empty()) {
    EXPECT_TRUE(Has(shown, c.refusal)) << shown;
  }
  // Columns 40 to 80 are 41 characters, compared to the end of the row. Going from "15 Seconds" to
  // "5 Seconds" shortens the text by one, so without clearing the last "s" would remain.
  EXPECT_EQ(Row(c.row).substr(39), c.value + std::string(41 - c.value.size(), ' ')) << Screen();
  EXPECT_EQ(c.field(Stored()), c.stored);
}

// Most cases type a value just outside a limit and then an accepted one: 4 then 5, 91 then 90, 201
// then 200. The refusal must ask again, otherwise the second number would reach the main prompt.
// "\xff" and "7" are separate literals because 7 would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Config, NumberTest,
    ::testing::Values(
        NumberCase{"TimeoutBelow", "S\r4\r5\r", "Timeout in seconds (5) to (90): ", "SORRY: 4 is out of range",
                   14, "5 Seconds", [](const ControlRecord& r) { return r.PromptTimeout; }, 5},
        NumberCase{"TimeoutAbove", "S\r91\r90\r", "Timeout in seconds (5) to (90): ",
                   "SORRY: 91 is out of range", 14, "90 Seconds",
                   [](const ControlRecord& r) { return r.PromptTimeout; }, 90},
        NumberCase{"OffsetNotANumber", "O\rTEN\r0\r", "Last read offset when joining a conference: ",
                   "SORRY: Numeric entry expected", 15, "0",
                   [](const ControlRecord& r) { return r.JoinOffset; }, 0},
        NumberCase{"PerConferenceUpToTheBoard", "C\r201\r200\r", "Maximum messages per conference (1) to (200): ",
                   "SORRY: 201 is out of range", 16, "200",
                   [](const ControlRecord& r) { return r.MaxPerConference; }, 200},
        NumberCase{"PerPacketUpToTheBoard", "Q\r0\r900\r", "Maximum messages per QWK packet (1) to (900): ",
                   "SORRY: 0 is out of range", 17, "900",
                   [](const ControlRecord& r) { return r.MaxPerPacket; }, 900},
        NumberCase{"PacketSize", "D\r32768\r64\r", "Maximum size of MESSAGES.DAT in K Bytes: ",
                   "SORRY: 32768 is out of range", 18, "64 K Bytes",
                   [](const ControlRecord& r) { return r.MaxPacketK; }, 64},
        NumberCase{"EscKeepsTheValue", "O\r\x1b", "Last read offset when joining a conference: ", "", 15, "50",
                   [](const ControlRecord& r) { return r.JoinOffset; }, 50},
        NumberCase{"RedrawAsksAgain", "O\r\xff" "7\r", "Last read offset when joining a conference: ", "", 15,
                   "7", [](const ControlRecord& r) { return r.JoinOffset; }, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// Esc leaves as M does: the record is stored even when no key changed it.
class LeaveConfigTest : public ConfigTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LeaveConfigTest, StoresTheRecord) {
  Start();
  ctx().control.Bps = 14400;  // in memory only until the editor stores it
  // Without this the final check could pass on a record that held 14400 from the start.
  ASSERT_NE(Stored().Bps, 14400);
  Edit(GetParam());
  EXPECT_TRUE(Has(shown, "Saving changes...")) << shown;
  EXPECT_EQ(Stored().Bps, 14400);
}

// The names are spelled out because the parameters are raw keys, and a test name may not contain
// control characters.
INSTANTIATE_TEST_SUITE_P(Config, LeaveConfigTest, ::testing::Values("M\r", "\x1b"),
                         [](const auto& info) { return info.param == "M\r" ? "Menu" : "Esc"; });

// K flips the packet format; the choice is kept beside the caller's record
// at once and read back by the next run.
TEST_F(ConfigTest, PacketFormatFlipsAndIsKeptBesideTheRecord) {
  Start();
  // The path is worked out once from the running context and used again after the second Start, so
  // both runs must keep the choice in the same file.
  const std::string stored = Native(PacketFormatPath(ctx()));
  Edit("K\rM\r");
  EXPECT_EQ(At(12, 30, 9), "Blue Wave");
  EXPECT_EQ(CallerPacketFormat(ctx()), PacketFormat::BlueWave);
  EXPECT_EQ(ReadFile(stored), "BW\r\n");

  // A new run shows it; K again goes back to QWK.
  Start();
  Edit("M\r");
  EXPECT_EQ(At(12, 30, 9), "Blue Wave");
  Edit("K\rM\r");
  // Nine characters, the width of "Blue Wave", so the shorter name has to overwrite all of the
  // longer one.
  EXPECT_EQ(At(12, 30, 9), "      QWK");
  EXPECT_EQ(ReadFile(stored), "QWK\r\n");
}

TEST_F(ConfigTest, HelpIsFollowedByTheScreen) {
  Start();
  Edit("H\r\rM\r");
  // The search is case-sensitive: the help text has a small "editor" and the screen title a
  // capital one, so this finds the help and not the page drawn before it. The title is then looked
  // for only from that point on, which proves a redraw after the help.
  size_t help = shown.find("Configuration editor");
  ASSERT_NE(help, std::string::npos) << shown;
  EXPECT_TRUE(Has(shown.substr(help), "Configuration Editor"));
  EXPECT_EQ(At(1, 30, 20), "Configuration Editor");
}

}  // namespace
}  // namespace kavel::test
