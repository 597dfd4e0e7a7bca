/*
 * Checks the small text functions for names, paths, numbers and fixed-size record fields, mostly
 * with tables of input and expected output walked in one loop. The functions are called directly
 * on literals, so no board or session is set up and no case depends on another. The one outside
 * influence is the clock with its time zone, which its test sets anew for each table row.
 */
#include <climits>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/data/file_paths.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"
#include "tests/support/door_context.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/saved_environment.h"

namespace kavel {
namespace {

TEST(ProperName, CapitalsAfterSeparatorsAndMcMac) {
  // Apostrophe, hyphen, full stop and underscore start a capital just as a blank does, and the
  // case of the input does not matter. The \x8E literal is split from BERG because a hex escape
  // would also swallow the B and E.
  const std::pair<const char*, const char*> cases[] = {
      {"JOHN SMITH", "John Smith"},
      {"o'NEIL-SMITH", "O'Neil-Smith"},
      {"O'NEIL-SMITH", "O'Neil-Smith"},
      {"JOE MCDONALD", "Joe McDonald"},
      {"JOE MACDONALD", "Joe MacDonald"},
      {"MCDONALD", "Mcdonald"},        // needs a blank before "Mc"
      {"JOE MC", "Joe Mc"},            // nothing after "Mc"
      {"A MCX MCY", "A McX Mcy"},      // first occurrence only
      {"J.R. EWING_JR", "J.R. Ewing_Jr"},
      {"JOHN  SMITH", "John Smith"},
      {"  JOHN  SMITH  ", " John Smith "},  // one blank kept at each place
      {"JOHN    SMITH", "John Smith"},
      {"\x8E" "BERG", "\x8E" "berg"},   // bytes above 7Fh are not letters
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(ProperName(in), out) << in;
}

TEST(ChangeExtension, LastDotOfTheWholePath) {
  // The new extension brings its own dot, and everything from the last dot on is replaced, so a
  // bare name below a dotted directory is lost with it.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"D:\\KAVEL2.WRK", ".SWP", "D:\\KAVEL2.SWP"},
      {"D:\\KAVEL2", ".SWP", "D:\\KAVEL2.SWP"},
      {"D:\\DIR.X\\NAME", ".SWP", "D:\\DIR.SWP"},  // a dot in a directory counts
      {"A.B.C", ".Z", "A.B.Z"},
      {"NAME.", ".TXT", "NAME.TXT"},
  };
  for (auto [path, ext, out] : cases) EXPECT_EQ(ChangeExtension(path, ext), out) << path;
}

TEST(TextNumber, DecimalWithLeadingBlanksElseZero) {
  // A result of 0 can mean zero or unreadable text. One past INT32_MAX gives 0 and does not wrap,
  // and a trailing blank already spoils the number.
  const std::pair<const char*, int32_t> cases[] = {
      {"42", 42},       {"   42", 42},           {"-17", -17},       {"+5", 5},
      {"007", 7},       {"42 ", 0},             {"4x2", 0},         {"", 0},
      {"-", 0},         {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", 0}, {"99999999999999999999", 0},
  };
  for (auto [text, value] : cases) EXPECT_EQ(TextNumber(text), value) << text;
  // INT32_MIN is included because its magnitude does not fit in int32_t, so plain negation while
  // formatting would overflow.
  for (int32_t v : {0, 7, -7, INT32_MAX, INT32_MIN}) EXPECT_EQ(TextNumber(NumberText(v)), v);
  EXPECT_EQ(NumberText(-120), "-120");
}

TEST(TextHelpers, PaddingTrimmingAndCase) {
  EXPECT_EQ(PadRight("AB", 4), "AB  ");
  EXPECT_EQ(PadLeft("AB", 4), "  AB");
  // Padding never cuts: a text already wider than the field comes back whole.
  EXPECT_EQ(PadLeft("ABCDE", 4), "ABCDE");
  EXPECT_EQ(PadRight("ABCDE", 4), "ABCDE");
  EXPECT_EQ(ZeroPad("7", 3), "007");
  EXPECT_EQ(ZeroPad("1234", 3), "1234");
  EXPECT_EQ(StripZeros("0070"), "70");
  EXPECT_EQ(StripZeros("000"), "");
  EXPECT_EQ(TrimRight(" a \t "), " a");
  EXPECT_EQ(TrimLeft("\t a "), "a ");
  EXPECT_EQ(HexWord(0x0AF3), "0AF3");
  EXPECT_EQ(HexWord(0xFFFF), "FFFF");
  // The brace directly follows z in ASCII, so it catches a range test that goes one too far.
  EXPECT_EQ(UpperText("abc xyz\x81\x84{"), "ABC XYZ\x81\x84{");
}

// The local time of day, in the zone's own hours, not the system clock's.
TEST(TextHelpers, SecondsTodayCountsTheLocalTimeOfDay) {
  struct Case {
    const char* zone;
    int32_t offset;  // seconds east of UTC
  } cases[] = {{"UTC0", 0}, {"EST5", -5 * 3600}, {"IST-5:30", 5 * 3600 + 1800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    test::TimeZoneForTest zone(c.zone);
    // C++ remainders take the sign of the dividend, hence the added day: t = 3600 in EST5 gives
    // -14400, then 72000, which is 20:00.
    auto local = [&](std::time_t t) { return static_cast<int32_t>(((t + c.offset) % 86400 + 86400) % 86400); };
    std::time_t before = std::time(nullptr);
    int32_t seconds = SecondsToday();
    std::time_t after = std::time(nullptr);
    // The clock may tick during the call, so the second before or after it is accepted.
    EXPECT_TRUE(seconds == local(before) || seconds == local(after))
        << seconds << " for " << local(before) << " to " << local(after);
  }
}

TEST(TextHelpers, FixedFieldsHoldOneCharacterLessThanTheirSize) {
  uint8_t field[6];
  // Filling with Z first shows that the unused tail is really written as NULs and not just left
  // alone.
  std::memset(field, 'Z', sizeof field);
  StoreField("ABCDEFGH", field, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 6), std::string("ABCDE\0", 6));
  EXPECT_EQ(FieldText(field, 6), "ABCDE");
  StoreField("AB", field, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 6), std::string("AB\0\0\0\0", 6));
  const uint8_t full[3] = {'X', 'Y', 'Z'};  // no NUL at all: all n bytes
  EXPECT_EQ(FieldText(full, 3), "XYZ");
}

}  // namespace
}  // namespace kavel
