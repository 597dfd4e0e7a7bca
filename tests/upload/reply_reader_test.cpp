// Reading the reply file: the header block, lines across blocks, the
// character filter, the weekday, and malformed packets.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/data/conference_table.h"
#include "door/upload/reply_file.h"
#include "tests/upload/reply_board.h"

namespace kavel::test {
namespace {

// Days run from 1 for Sunday to 7 for Saturday. A two-digit year of 95 is taken as 1995, but 79 as
// 2079: the last day of 2079 is a Sunday and gives 1, where that of 1979, a Monday, would give 2.
TEST(WeekdayOf, HostAndQwkDates) {
  struct Case {
    const char* date;
    int weekday;
  } cases[] = {
      {"03-01-00", 4},  // Wednesday 1 March 2000
      {" 3-01-00", 4},  // month with the host's blank
      {"01-01-00", 7},  // Saturday
      {"02-29-00", 3},  // leap day of 2000
      {"12-25-95", 2},  // Monday
      {"12-31-79", 1},  // 2079, not 1979
      {"xx-yy-zz", 0},  // garbage still gives a weekday
  };
  for (const Case& c : cases) {
    int got = WeekdayOf(c.date);
    // A weekday of 0 in the table marks a date without a right answer, for which only the range 1
    // to 7 is required.
    if (c.weekday)
      EXPECT_EQ(got, c.weekday) << c.date;
    else
      EXPECT_TRUE(got >= 1 && got <= 7) << c.date;
  }
}

// A grave accent, F9 or FA right before "[" is turned into ESC; in a seven-bit conference ESC goes
// the other way. Ctrl-Z vanishes, while NUL and Ctrl-X become "~". Tabs fill up to the next
// multiple of eight: after "a" that takes seven blanks, after eight characters a full eight.
TEST(CleanReplyLine, ColourSequencesTabsAndPlainCharacters) {
  struct Case {
    bool sevenBit;
    std::string in, out;
  } cases[] = {
      {false, "`[1mBold", "\x1B[1mBold"},
      {false, "\xF9[0m\xFA[31m", "\x1B[0m\x1B[31m"},
      {false, "a`b [", "a`b ["},  // a grave accent not before "[" stays
      {true, "\x1B[1mBold", "`[1mBold"},
      {true, "`[1m", "`[1m"},
      {false, "a\x1A" "b", "ab"},
      {false, "a\tb", "a       b"},
      {false, "12345678\tx", "12345678        x"},
      {false, "\x18SOM1", "~SOM1"},  // never a marker line inside a text
      {false, std::string("a\0b", 3), "a~b"},
      {false, "caf\x82 \xFE", "caf\x82 \xFE"},
      {true, "caf\x82 \xFE", "caf~ *"},
  };
  for (const Case& c : cases) {
    Conference conference;
    conference.Flags = c.sevenBit ? FlagSevenBit : 0;
    bool tear = false;
    EXPECT_EQ(CleanReplyLine(conference, c.in, tear), c.out) << c.in;
    EXPECT_FALSE(tear) << c.in;
  }
}

// The match is strict: "---" must be the whole line, "___" needs a blank after it, and the block
// character a blank before it. One dash or blank too many makes it ordinary text.
TEST(CleanReplyLine, TearLines) {
  const Conference conference;
  for (std::string line : {"---", "___ Blue Wave", " \xFE MultiMail"}) {
    bool tear = false;
    CleanReplyLine(conference, line, tear);
    EXPECT_TRUE(tear) << line;
  }
  for (std::string line : {"----", "--- ", "___x", "\xFE x"}) {
    // A new flag for each line, so that a match on one cannot be taken for a match on the next.
    bool tear = false;
    CleanReplyLine(conference, line, tear);
    EXPECT_FALSE(tear) << line;
  }
}

// The reply file of one reply with the given text stream, its text read
// line by line as the reader hands it out after the header block.
struct LineReader {
  ReplyBoard b;
  std::vector<std::string> lines;
  std::string rest;

  // The tail goes into the file behind the reply's own blocks, which lets a test place data there
  // that must not be read as its text.
  explicit LineReader(const std::string& text, std::string tail = "") {
    b.Write();
    Reply r;
    r.RawText = text;
    std::string file = ReplyFile({r}) + tail;
    WriteFile(b.Native(ReplyPath), file);
    // The qualified name is the reader class; plain ReplyFile above is the test helper that builds
    // the file's bytes.
    kavel::ReplyFile reader(b.ctx);
    EXPECT_TRUE(reader.Open(ReplyPath, BoardId));
    const std::optional<kavel::Reply> reply = reader.NextReply();
    EXPECT_TRUE(reply.has_value());
    if (reply) {
      // The header block is not counted, so this is the length of the padded text in units of 128
      // bytes.
      EXPECT_EQ(reader.TextBlocks(), PadBlocks(text).size() / 128);
    }
    // The limit keeps a reader that never reports the end from hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
      bool atEnd = false;
      std::string line = reader.NextLine(atEnd);
      if (atEnd) {
        // The string that comes with the end flag is text without a closing line end, so it is
        // kept apart from the complete lines.
        rest = line;
        break;
      }
      lines.push_back(line);
    }
    reader.Close();
  }
};

TEST(ReplyFileNextLine, LinesAcrossBlocksAndThePaddingOfTheLast) {
  std::string longLine(200, 'x');
  // E3 ends a line. The long line starts at offset 4 and runs to 204, across the block boundary at
  // 128. The two E3 in a row must give an empty line, which is kept.
  LineReader r("one\xE3" + longLine + "\xE3\xE3three\xE3" + std::string(30, '\0'));
  EXPECT_EQ(r.lines, (std::vector<std::string>{"one", longLine, "", "three"}));
  EXPECT_EQ(r.rest, "") << "padding with blanks and NULs is no text";
}

TEST(ReplyFileNextLine, LastLineWithoutLineEndAndOverlongLine) {
  // Of the 300 characters 255 are kept and the other 45 dropped, not carried into a line of their
  // own. "tail" has no line end, so it comes back with the end flag and without its trailing
  // blanks.
  LineReader r(std::string(300, 'y') + "\xE3" + "tail  ");
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], std::string(255, 'y'));
  EXPECT_EQ(r.rest, "tail");
}

TEST(ReplyFileNextLine, StopsAtTheReplyEvenWhenMoreBlocksFollow) {
  // A whole second reply follows, so the reader must stop by the block count in the header and not
  // by the end of the file.
  LineReader r("only\xE3", ReplyBlocks(Reply{}));
  EXPECT_EQ(r.lines, std::vector<std::string>{"only"});
  EXPECT_EQ(r.rest, "");
}

TEST(ReadReplies, HeaderBlockMustNameTheBoard) {
  ReplyBoard b;
  b.Write();
  struct Case {
    std::string file;
    std::string shown;
  } cases[] = {
      {ReplyFile({Reply{}}, "OTHERBBS"), "Incorrect header in "},
      {"", "Incorrect header in "},
      {ReplyFile({}), "Received a dummy packet with no messages"},
      {ReplyFile({}, "testbbs\t "), "Received a dummy packet with no messages"},
  };
  // The name in the first block must match the board's, though case and trailing blanks or tabs do
  // not matter: "testbbs" with a tab and a blank is accepted. A file with the right name but no
  // replies is reported as a dummy packet, not as an error.
  for (const Case& c : cases) {
    b.Upload(c.file);
    EXPECT_TRUE(b.Shown(c.shown)) << b.shown;
    EXPECT_EQ(b.High(1), 0) << c.shown;
  }
  std::filesystem::remove(b.Native(ReplyPath));
  b.shown.clear();
  // Called directly, because Upload would write the file again.
  EXPECT_EQ(ReadReplies(b.ctx), UploadOutcome::Failed);
  EXPECT_TRUE(b.Shown("Incorrect header in ")) << "a missing file";
}

TEST(ReadReplies, ShortHeaderBlockWithTheRightNameIsADummyPacket) {
  ReplyBoard b;
  b.Write();
  // Seven bytes instead of a block of 128: the name alone is enough to accept the header.
  b.Upload(std::string("TESTBBS"));
  EXPECT_TRUE(b.Shown("Received a dummy packet")) << b.shown;
}

// Malformed replies around a good one: the good one is posted, the bad ones
// are skipped, the base stays whole and the reading ends.
TEST(ReadReplies, MalformedBlocksAreSkippedAndTheRestIsPosted) {
  Reply good;
  good.Subject = "Good";
  Reply noCount = good;
  noCount.Blocks = "";
  Reply letters = good;
  letters.Blocks = "2x";
  Reply zero = good;
  zero.Blocks = "0";
  Reply tooLong = good;
  tooLong.Subject = "Too long";
  // Claims far more blocks than the file holds.
  tooLong.Blocks = "99";
  Reply badConference = good;
  // A number followed by a letter is read as conference 0, which does not exist here, so this
  // reply is missing from conference 1 and only "Good" is found there.
  badConference.Conference = "1a";
  badConference.Subject = "Bad conference";

  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> subjects;  // posted in conference 1
    std::string shown;
  } cases[] = {
      {"count missing", ReplyFile({noCount, good}), {"Good"}, "is not a message header"},
      {"count with letters", ReplyFile({letters, good}), {"Good"}, "is not a message header"},
      {"count zero", ReplyFile({zero, good}), {"Good"}, "is not a message header"},
      {"count past the end", ReplyFile({good, tooLong}), {"Good"}, "runs past the end"},
      {"partial last block", ReplyFile({good}).substr(0, 128 * 3 - 100), {"Good"}, ""},
      {"NUL blocks", ReplyFile({}) + std::string(256, '\0') + ReplyBlocks(good), {"Good"},
       "is not a message header"},
      {"conference not a number", ReplyFile({badConference, good}), {"Good"},
       "Conference (0) does not exist"},
  };
  // A block without a usable count is skipped by itself and the reading goes on with the next one.
  // In the partial case 284 bytes remain: the board's block, the reply's header and 28 bytes of
  // text, which still suffice for the post.
  for (const Case& c : cases) {
    ReplyBoard b;
    b.Write();
    b.Upload(c.file);
    std::vector<std::string> subjects;
    for (uint16_t n = 1; n <= b.High(1); ++n) subjects.push_back(b.Message(1, n).Header.Subject);
    EXPECT_EQ(subjects, c.subjects) << c.name;
    if (!c.shown.empty()) {
      EXPECT_TRUE(b.Shown(c.shown)) << c.name << ": " << b.shown;
    }
    // Headers are 128 bytes long, so any remainder would mean a record written in part.
    EXPECT_EQ(b.File("C:\\GT\\CONF1\\MESSAGE.CTL").size() % 128, 0u) << c.name;
    EXPECT_FALSE(dos::FileExists(ReplyPath)) << c.name << ": the reply file is deleted";
  }
}

}  // namespace
}  // namespace kavel::test
