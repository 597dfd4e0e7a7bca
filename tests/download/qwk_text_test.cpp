// The QWK text forms: subject cleaning, dates, index numbers and the
// preparation of one text line.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/download/messages_dat.h"
#include "door/download/qwk_index.h"
#include "door/records/mbf.h"
#include "door/records/qwk_index_record.h"

namespace kavel {
namespace {

// Gives fixed inputs to the functions that shape subjects, dates, index records and text lines,
// and compares the exact results, with no board or session. Most of the tests walk a table and
// name the failing input. The line tests also follow a tear-line flag, which the caller hands in
// and the function updates, so that one line's result can affect the next.
TEST(QwkSubject, DropsColourCodesAndKeepsEscapedCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Plain subject", "Plain subject"},
      {"$A[Re]: ~^&x", "ARe: x"},
      {"100%% sure", "100% sure"},
      {"%$5 off", "$5 off"},
      {"end%", "end"},
  };
  // A percent sign is dropped and the character after it kept as it is: "100%% sure" gives one
  // percent sign, "%$5" keeps its dollar, and a percent sign at the very end just disappears.
  for (const Case& c : cases) EXPECT_EQ(CleanSubject(c.in), c.out) << c.in;
}

TEST(QwkDates, LeadingBlanksBecomeZerosAndHour24BecomesZero) {
  EXPECT_EQ(QwkDate(" 1-05-96"), "01-05-96");
  EXPECT_EQ(QwkDate("12-31-99"), "12-31-99");
  EXPECT_EQ(QwkTime(" 9:05"), "09:05");
  // Only the hour changes, so ten past midnight keeps its minutes.
  EXPECT_EQ(QwkTime("24:10"), "00:10");
  EXPECT_EQ(QwkTime("23:59"), "23:59");
}

// The last byte is the exponent and the mantissa stands before it, low byte first, with its
// leading 1 left out. 5 is 0.625 times 2 to the 3rd: the exponent is 0x80 + 3 = 0x83, and binary
// .101 without its first 1 leaves 0x20. Zero is four zero bytes.
TEST(QwkIndex, BlockNumbersInMicrosoftBinaryFormat) {
  struct Case {
    uint32_t value;
    uint8_t bytes[4];
  } cases[] = {
      {0, {0, 0, 0, 0}},          {1, {0, 0, 0, 0x81}},       {2, {0, 0, 0, 0x82}},
      {5, {0, 0, 0x20, 0x83}},    {100, {0, 0, 0x48, 0x87}},  {262145, {0x20, 0, 0, 0x93}},
  };
  for (const Case& c : cases) {
    uint8_t out[4];
    EncodeMbf(c.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.bytes, c.bytes + 4))
        << c.value;
    EXPECT_EQ(DecodeMbf(c.bytes), c.value);
  }
}

TEST(QwkIndex, FileNamesAndConferenceByte) {
  EXPECT_EQ(ConferenceIndexName(7), "007.NDX");
  EXPECT_EQ(ConferenceIndexName(300), "300.NDX");
  // Three digits are the least, not the most: 7 is filled with zeros and 1200 keeps all four.
  EXPECT_EQ(ConferenceIndexName(1200), "1200.NDX");
  uint8_t record[5];
  EncodeIndexRecord(2, 255, record);
  EXPECT_EQ(record[4], 255);
  EncodeIndexRecord(2, 256, record);
  // The fifth byte holds just the low 8 bits of the conference number, so 256 reads as 0.
  EXPECT_EQ(record[4], 0);
}

std::string E(std::string s) { return s + "\xE3"; }

// One host line through the preparation, starting before or after the tear
// line, and the pieces it gives.
struct LineCase {
  const char* name;
  std::string in;
  // The flag as the line finds it; afterTearAfter is the flag as it leaves it.
  bool afterTear;
  uint16_t width;
  std::vector<std::string> out;
  bool afterTearAfter;
};

// Wrapping leaves the blank at the end of the first piece: width 8 cuts "aaa bbb ccc" after "aaa
// bbb ". A net line met before any tear line brings its own "---" and sets the flag. The
// 255-character line loses one x, so that with its 0xE3 it is 255 long.
TEST(QwkLines, NetLinesTearLineTabsAndWrapping) {
  const std::string l255(255, 'x');
  const std::vector<LineCase> cases = {
      {"plain", "Hello", false, 256, {E("Hello")}, false},
      {"tab to next 8", "a\tb\t", false, 256, {E("a       b       ")}, false},
      {"tear line", "---", false, 256, {E("---")}, true},
      {"second tear line dropped", "---", true, 256, {}, true},
      {"underscore tear", "___ GT 17", false, 256, {E("___ GT 17")}, true},
      {"route before tear", "  Route: 1/2", false, 256, {E("---") + E(" \xFE Route: 1/2")}, true},
      {"route after tear", "  Route: 1/2", true, 256, {E(" \xFE Route: 1/2")}, true},
      {"qroute", " QRoute: x", true, 256, {E(" \xFE QRoute: x")}, true},
      {"hashes and blank", "## Node", true, 256, {E(" \xFE Node")}, true},
      {"two hashes", "##Node", true, 256, {E(" \xFE Node")}, true},
      {"three hashes kept", "###", true, 256, {E("###")}, true},
      {"marked", "\xFE Node", true, 256, {E(" \xFE Node")}, true},
      {"already marked", " \xFE Node", false, 256, {E("---") + E(" \xFE Node")}, true},
      {"blank after tear dropped", "  \t ", true, 256, {}, true},
      {"blank before tear kept", "   ", false, 256, {E("   ")}, false},
      {"after tear no wrap", std::string(40, 'y'), true, 30, {E(std::string(40, 'y'))}, true},
      {"wrap at last space", "aaa bbb ccc", false, 8, {E("aaa bbb "), E("ccc")}, false},
      {"wrap without space", "abcdefghij", false, 4, {E("abcd"), E("efgh"), E("ij")}, false},
      {"exactly width", "abcd", false, 4, {E("abcd")}, false},
      {"long line keeps its end", l255, false, 256, {E(std::string(254, 'x'))}, false},
  };
  std::vector<std::string> pieces;
  for (const LineCase& c : cases) {
    // A copy, because QwkLinePieces changes the flag it is given and the table is constant.
    bool afterTear = c.afterTear;
    // The vector is used again for every case; the call replaces its contents, so a dropped line
    // leaves it empty.
    QwkLinePieces(c.in, afterTear, c.width, pieces);
    EXPECT_EQ(pieces, c.out) << c.name;
    EXPECT_EQ(afterTear, c.afterTearAfter) << c.name;
  }
}

// 170 characters break into 80, 80 and 10, each ended by 0xE3, but all stay in one element behind
// a single mark.
TEST(QwkLines, OriginTextBrokenIntoEightyCharacterPieces) {
  std::string text(170, 'o');
  bool afterTear = true;
  std::vector<std::string> pieces;
  QwkLinePieces(".ORIGIN:" + text, afterTear, 256, pieces);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0], " \xFE Node:" + E(std::string(80, 'o')) + E(std::string(80, 'o')) +
                           E(std::string(10, 'o')));

  // Exactly 80 characters give one piece, with no empty one after it.
  afterTear = true;
  QwkLinePieces(".ORIGIN:" + std::string(80, 'o'), afterTear, 256, pieces);
  EXPECT_EQ(pieces, std::vector<std::string>{" \xFE Node:" + E(std::string(80, 'o'))});
}

}  // namespace
}  // namespace kavel
