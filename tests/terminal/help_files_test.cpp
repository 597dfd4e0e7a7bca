#include <gtest/gtest.h>

#include <string>

#include "door/data/file_access.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/help_files.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/input_fixture.h"

namespace kavel::test {
namespace {

// Lines L1 .. Ln, each ended by CR LF.
std::string NumberedLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "L" + std::to_string(i) + "\r\n";
  return s;
}

class HelpTest : public InputTest {
 protected:
  HelpTest() {
    ctx.session.DoorDir = dir.path() + "/";
    ctx.session.Opt.LogEnabled = true;
    ctx.session.Host.LogDir = dir.path();
  }
  ~HelpTest() override { CloseLog(ctx); }

  void WriteHelp(const std::string& text, const char* ext = "BBS") {
    WriteFile(dir / (std::string("KAVELHLP.") + ext), text);
  }
  std::string Log() {
    CloseLog(ctx);
    return ReadFile(dir / "KAVEL.LOG");
  }
  bool ShownBefore(std::string_view first, std::string_view second) const {
    size_t a = transcript.find(first), b = transcript.find(second);
    return a != std::string::npos && b != std::string::npos && a < b;
  }

  TempDir dir;
};

TEST_F(HelpTest, ShowsOneSectionUpToTheNextDollarLine) {
  WriteHelp("$main\r\nMain one\r\nCosts 5$ a month\r\n\r\n$select\r\nSelect text\r\n");
  ShowHelp(ctx, "$main", false);
  EXPECT_NE(transcript.find("Main one\r\nCosts 5$ a month\r\n\r\n"), std::string::npos);
  EXPECT_EQ(Shown("$main"), 0u);
  EXPECT_EQ(Shown("Select"), 0u);
  EXPECT_EQ(Shown("More?"), 0u);
  EXPECT_EQ(Shown("Press [ENTER]"), 0u);
  EXPECT_NE(Log().find("H)elp [$main]"), std::string::npos);
}

TEST_F(HelpTest, LongSectionAsksMoreAfterEach23LinesAndNStopsWithoutEnter) {
  WriteHelp("$config\r\n" + NumberedLines(1, 50) + "$reset\r\nR\r\n");
  AnswerWhen("More? [", "\r");
  AnswerWhen("More? [", "n\r");
  ShowHelp(ctx, "$config", true);
  EXPECT_EQ(Shown("More? [Y/n]: "), 2u);
  EXPECT_TRUE(ShownBefore("L23\r\n", "More?"));
  EXPECT_TRUE(ShownBefore("More?", "L24\r\n"));
  EXPECT_NE(transcript.find("L46\r\n"), std::string::npos);
  EXPECT_EQ(Shown("L47"), 0u);
  EXPECT_EQ(Shown("Press [ENTER]"), 0u);
  EXPECT_EQ(KeysLeft(), 0u);
}

TEST_F(HelpTest, SectionOfExactly23LinesIsNotPaged) {
  WriteHelp("$select\r\n" + NumberedLines(1, 23));
  AnswerWhen("Press [", "\r");
  ShowHelp(ctx, "$select", true);
  EXPECT_EQ(Shown("More?"), 0u);
  EXPECT_EQ(Shown("Press [ENTER] to continue: "), 1u);
  EXPECT_EQ(KeysLeft(), 0u);
}

TEST_F(HelpTest, CtrlELineForcesTheQuestionAndIsNotShown) {
  // After the break the count starts again: 23 more lines go unasked.
  WriteHelp("$main\r\nBefore\r\n\x05 hidden\r\n" + NumberedLines(1, 23));
  AnswerWhen("More? [", "y\r");
  ShowHelp(ctx, "$main", false);
  EXPECT_TRUE(ShownBefore("Before\r\n", "More?"));
  EXPECT_TRUE(ShownBefore("More?", "L1\r\n"));
  EXPECT_EQ(Shown("More?"), 1u);
  EXPECT_EQ(Shown("hidden"), 0u);
  EXPECT_NE(transcript.find("L23\r\n"), std::string::npos);
}

TEST_F(HelpTest, StackedAnswersDoNotAnswerThePagingQuestion) {
  WriteHelp("$main\r\nA\r\n\x05\r\nB\r\n");
  ctx.terminal.TypeAhead = "N";
  AnswerWhen("More? [", "\r");
  ShowHelp(ctx, "$main", false);
  EXPECT_NE(transcript.find("B\r\n"), std::string::npos);
}

class HelpAbortKeys : public HelpTest, public ::testing::WithParamInterface<char> {};

TEST_P(HelpAbortKeys, KeyEndsTheSectionWithCaretK) {
  WriteHelp("$main\r\nFirst\r\nSecond\r\n");
  TypeLocal(std::string(1, GetParam()));
  ShowHelp(ctx, "$main", false);
  EXPECT_NE(transcript.find("First\r\n^K\r\n"), std::string::npos) << transcript;
  EXPECT_EQ(Shown("Second"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpAbortKeys,
                         ::testing::Values('\x03', '\x0b', '\x18', '\x1b', ' '));

TEST_F(HelpTest, OtherKeysDoNotAbort) {
  WriteHelp("$main\r\nFirst\r\nSecond\r\n");
  TypeLocal("xq");
  ShowHelp(ctx, "$main", false);
  EXPECT_NE(transcript.find("First\r\nSecond\r\n"), std::string::npos);
  EXPECT_EQ(Shown("^K"), 0u);
  EXPECT_EQ(KeysLeft(), 0u);
}

TEST_F(HelpTest, AbortedSectionStillWaitsForEnterWhenAsked) {
  WriteHelp("$select\r\nFirst\r\nSecond\r\n");
  TypeLocal(" ");
  AnswerWhen("Press [", "\r");
  ShowHelp(ctx, "$select", true);
  EXPECT_TRUE(ShownBefore("^K", "Press [ENTER]"));
  EXPECT_EQ(KeysLeft(), 0u);
}

TEST_F(HelpTest, AnsiVersionOnlyForAnsiCallersWhenItExists) {
  WriteHelp("$main\r\nPlain text\r\n");
  WriteHelp("$main\r\nColour text\r\n", "CBS");
  ShowHelp(ctx, "$main", false);
  EXPECT_EQ(Shown("Colour text"), 1u);

  ctx.session.CallerHasAnsi = false;
  ShowHelp(ctx, "$main", false);
  EXPECT_EQ(Shown("Plain text"), 1u);

  ctx.session.CallerHasAnsi = true;
  ASSERT_EQ(std::remove((dir / "KAVELHLP.CBS").c_str()), 0);
  ShowHelp(ctx, "$main", false);
  EXPECT_EQ(Shown("Plain text"), 2u);
}

TEST_F(HelpTest, MissingHelpFileIsShownAndLogged) {
  ctx.session.CallerHasAnsi = false;
  ShowHelp(ctx, "$main", true);
  EXPECT_NE(transcript.find("Help file not found\r\n"), std::string::npos);
  EXPECT_NE(Log().find(dir.path() + "/KAVELHLP.BBS not found"), std::string::npos);
  EXPECT_EQ(Shown("Press [ENTER]"), 0u);
}

TEST_F(HelpTest, MissingSection) {
  struct Case {
    const char* file;
    const char* section;
  };
  for (const Case& c : {Case{"$main\r\nText\r\n", "$reset"},
                        Case{"$main\r\nText\r\n$reset", "$reset"},  // the name is the last line
                        Case{"$MAIN\r\nText\r\n", "$main"}}) {  // case counts
    transcript.clear();
    WriteHelp(c.file);
    ShowHelp(ctx, c.section, true);
    EXPECT_NE(transcript.find("Help directive not found: " + std::string(c.section) + "\r\n"),
              std::string::npos)
        << c.file;
    EXPECT_EQ(Shown("Text"), 0u) << c.file;
  }
}

class DisplayFileTest : public HelpTest {
 protected:
  std::string Copy(const std::string& source) {
    TextFile out;
    CopyDisplayFile(ctx, source, out, true, dir / "OUT");
    EXPECT_FALSE(out.IsOpen());
    return ReadFile(dir / "OUT");
  }
};

TEST_F(DisplayFileTest, InsertLinesAreReplacedByTheFilesTheyName) {
  WriteFile(dir / "INNER.TXT", "Inner\r\n");
  WriteFile(dir / "PART.TXT", "Part\n\x06" + dir / "INNER.TXT" + "\nPart end\n");
  WriteFile(dir / "NEWS", "News\r\n\x06" + dir / "PART.TXT" + "  \r\nBye\r\n");
  EXPECT_EQ(Copy(dir / "NEWS"), "News\r\nPart\r\nInner\r\nPart end\r\nBye\r\n");
}

TEST_F(DisplayFileTest, MissingInsertLeavesANoteInTheCopyAndTheLog) {
  std::string missing = dir / "gone.txt";
  WriteFile(dir / "NEWS", "News\r\n\x06" + missing + "\r\nBye\r\n");
  std::string note = "Insert [" + UpperText(missing) + "] not found";
  ASSERT_NE(note.find("/GONE.TXT]"), std::string::npos);
  EXPECT_EQ(Copy(dir / "NEWS"), "News\r\n" + note + "\r\nBye\r\n");
  EXPECT_NE(Log().find(note), std::string::npos);
}

TEST_F(DisplayFileTest, MissingSourceStillCreatesTheDestination) {
  std::string missing = dir / "welcome";
  EXPECT_EQ(Copy(missing), "Insert [" + UpperText(missing) + "] not found\r\n");
}

TEST_F(DisplayFileTest, SelfInsertionIsBounded) {
  // LOOP inserts itself; A and B insert each other.
  WriteFile(dir / "LOOP", "x\r\n\x06" + dir / "LOOP" + "\r\n");
  std::string copy = Copy(dir / "LOOP");
  std::string note = "Insert [" + UpperText(dir / "LOOP") + "] nested too deep\r\n";
  std::string expected;
  for (int i = 0; i < 9; ++i) expected += "x\r\n";  // the file and eight levels of inserts
  EXPECT_EQ(copy, expected + note);
  EXPECT_NE(Log().find(note.substr(0, note.size() - 2)), std::string::npos);

  WriteFile(dir / "A", "a\r\n\x06" + dir / "B" + "\r\nend a\r\n");
  WriteFile(dir / "B", "b\r\n\x06" + dir / "A" + "\r\n");
  copy = Copy(dir / "A");
  EXPECT_EQ(copy.substr(0, 6), "a\r\nb\r\n");
  EXPECT_NE(copy.find("nested too deep\r\n"), std::string::npos);
  EXPECT_EQ(copy.substr(copy.size() - 7), "end a\r\n");
}

TEST_F(DisplayFileTest, CopiesIntoAnOpenDestinationAndLeavesItOpen) {
  WriteFile(dir / "BULLET1", "Bulletin\r\n");
  TextFile out;
  ASSERT_EQ(OpenText(ctx, out, dir / "OUT", TextCreate, OnFailure::Report), 0);
  ASSERT_EQ(out.WriteLine("before"), 0);
  CopyDisplayFile(ctx, dir / "BULLET1", out, false);
  ASSERT_TRUE(out.IsOpen());
  ASSERT_EQ(out.WriteLine("after"), 0);
  CloseText(ctx, out);
  EXPECT_EQ(ReadFile(dir / "OUT"), "before\r\nBulletin\r\nafter\r\n");
}

TEST_F(DisplayFileTest, LinesAreCutTo255Characters) {
  WriteFile(dir / "WIDE", std::string(300, 'w') + "\r\nnext\r\n");
  EXPECT_EQ(Copy(dir / "WIDE"), std::string(255, 'w') + "\r\nnext\r\n");
}

TEST_F(DisplayFileTest, DestinationThatCannotBeCreatedIsFatal) {
  WriteFile(dir / "NEWS", "News\r\n");
  TextFile out;
  EXPECT_THROW(AsDoorCall(ctx, [&] { CopyDisplayFile(ctx, dir / "NEWS", out, true, dir / "no/such/dir/OUT"); }), DoorExit);
  EXPECT_NE(transcript.find("Fatal Error: I/O error"), std::string::npos);
}

}  // namespace
}  // namespace kavel::test

namespace kavel::test {
namespace {

// The help files shipped beside the door hold every section the door asks for.
TEST_F(InputTest, ShippedHelpFilesHaveEverySection) {
  ctx.session.DoorDir = KAVEL_SOURCE_DIR "/door/help/";
  for (bool ansi : {false, true}) {
    ctx.session.CallerHasAnsi = ansi;
    for (const char* section :
         {"$main", "$select", "$selcon", "$config", "$reset", "$newuser", "$upgrade"}) {
      transcript.clear();
      for (int i = 0; i < 5; ++i) AnswerWhen("More? [", "\r");
      ShowHelp(ctx, section, false);
      EXPECT_EQ(Shown("not found"), 0u) << section << (ansi ? " CBS" : " BBS");
      EXPECT_GT(transcript.size(), 100u) << section;
    }
  }
}

}  // namespace
}  // namespace kavel::test
