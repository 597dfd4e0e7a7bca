#include <gtest/gtest.h>

#include <algorithm>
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
    // The door directory ends in a slash because the help file's name is put straight after it,
    // while the log directory has none.
    ctx.session.DoorDir = dir.path() + "/";
    ctx.session.Opt.LogEnabled = true;
    ctx.session.Host.LogDir = dir.path();
  }
  ~HelpTest() override { CloseLog(ctx); }

  void WriteHelp(const std::string& text, const char* ext = "BBS") {
    WriteFile(dir / (std::string("KAVELHLP.") + ext), text);
  }
  std::string Log() {
    // Closing first puts the entries on disk before they are read; the next write opens the log
    // again.
    CloseLog(ctx);
    return ReadFile(dir / "KAVEL.LOG");
  }
  // Compares first occurrences, and fails if either text is absent.
  bool ShownBefore(std::string_view first, std::string_view second) const {
    size_t a = transcript.find(first), b = transcript.find(second);
    return a != std::string::npos && b != std::string::npos && a < b;
  }

  TempDir dir;
};

TEST_F(HelpTest, ShowsOneSectionUpToTheNextDollarLine) {
  // A $ inside a line is ordinary text; it ends the section only at the start of a line. The empty
  // line belongs to the section and is kept.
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
  // Of the 50 lines, L1 to L23 come before the first question and Enter means yes. L24 to L46
  // follow, then n stops the rest and also drops the wait for Enter that `true` asked for.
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
  // The page is full after L23, but nothing follows, so asking for more would be pointless; only
  // the closing wait remains.
  WriteHelp("$select\r\n" + NumberedLines(1, 23));
  AnswerWhen("Press [", "\r");
  ShowHelp(ctx, "$select", true);
  EXPECT_EQ(Shown("More?"), 0u);
  EXPECT_EQ(Shown("Press [ENTER] to continue: "), 1u);
  EXPECT_EQ(KeysLeft(), 0u);
}

// No keys are typed: a question would run into the input time-out.
TEST_F(HelpTest, PrepackRunShowsTheWholeSectionWithoutAsking) {
  ctx.session.PrepackMode = true;
  // The section holds both causes of a question, more than 23 lines and a Ctrl-E line. Neither may
  // ask here, and the Ctrl-E line itself must still be left out, so L31 directly follows L30.
  WriteHelp("$newuser\r\n" + NumberedLines(1, 30) + "\x05\r\n" + NumberedLines(31, 50) + "$end\r\n");
  ShowHelp(ctx, "$newuser", true);
  EXPECT_NE(transcript.find(NumberedLines(1, 30) + NumberedLines(31, 50)), std::string::npos) << transcript;
  EXPECT_EQ(Shown("More?"), 0u);
  EXPECT_EQ(Shown("Press [ENTER]"), 0u);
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
  // Had the stacked N been taken as the answer, B would not be shown. The question has to wait for
  // the Enter typed at it.
  ctx.terminal.TypeAhead = "N";
  AnswerWhen("More? [", "\r");
  ShowHelp(ctx, "$main", false);
  EXPECT_NE(transcript.find("B\r\n"), std::string::npos);
}

class HelpAbortKeys : public HelpTest, public ::testing::WithParamInterface<char> {};

TEST_P(HelpAbortKeys, KeyEndsTheSectionWithCaretK) {
  WriteHelp("$main\r\nFirst\r\nSecond\r\n");
  // The key is waiting before the help starts, yet the first line still goes out whole; the abort
  // takes effect after it.
  TypeLocal(std::string(1, GetParam()));
  ShowHelp(ctx, "$main", false);
  EXPECT_NE(transcript.find("First\r\n^K\r\n"), std::string::npos) << transcript;
  EXPECT_EQ(Shown("Second"), 0u);
}

// These are Ctrl-C, Ctrl-K, Ctrl-X, ESC and the space bar.
INSTANTIATE_TEST_SUITE_P(Keys, HelpAbortKeys,
                         ::testing::Values('\x03', '\x0b', '\x18', '\x1b', ' '));

TEST_F(HelpTest, OtherKeysDoNotAbort) {
  WriteHelp("$main\r\nFirst\r\nSecond\r\n");
  // Keys that do not abort are still read and thrown away, so none are left over for the next
  // prompt.
  TypeLocal("xq");
  ShowHelp(ctx, "$main", false);
  EXPECT_NE(transcript.find("First\r\nSecond\r\n"), std::string::npos);
  EXPECT_EQ(Shown("^K"), 0u);
  EXPECT_EQ(KeysLeft(), 0u);
}

TEST_F(HelpTest, AbortedSectionStillWaitsForEnterWhenAsked) {
  WriteHelp("$select\r\nFirst\r\nSecond\r\n");
  // Unlike an n at the paging question, an abort key keeps the closing wait for Enter.
  TypeLocal(" ");
  AnswerWhen("Press [", "\r");
  ShowHelp(ctx, "$select", true);
  EXPECT_TRUE(ShownBefore("^K", "Press [ENTER]"));
  EXPECT_EQ(KeysLeft(), 0u);
}

TEST_F(HelpTest, AnsiVersionOnlyForAnsiCallersWhenItExists) {
  WriteHelp("$main\r\nPlain text\r\n");
  WriteHelp("$main\r\nColour text\r\n", "CBS");
  // The transcript is not cleared between the calls, so the counts add up: the plain text is seen
  // once, then twice.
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
  // The wait for Enter is asked for, but a missing file returns before it.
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
  // A name with no line after it counts as missing, just like one that differs in case or is not
  // there.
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
    // With `true` and a path, CopyDisplayFile creates the destination itself and closes it again,
    // which the next check confirms.
    CopyDisplayFile(ctx, source, out, true, dir / "OUT");
    EXPECT_FALSE(out.IsOpen());
    return ReadFile(dir / "OUT");
  }
};

TEST_F(DisplayFileTest, InsertLinesAreReplacedByTheFilesTheyName) {
  WriteFile(dir / "INNER.TXT", "Inner\r\n");
  // Lines that end in a bare LF are copied with CR LF, and the blanks after an inserted file's
  // name in NEWS are ignored.
  WriteFile(dir / "PART.TXT", "Part\n\x06" + dir / "INNER.TXT" + "\nPart end\n");
  WriteFile(dir / "NEWS", "News\r\n\x06" + dir / "PART.TXT" + "  \r\nBye\r\n");
  EXPECT_EQ(Copy(dir / "NEWS"), "News\r\nPart\r\nInner\r\nPart end\r\nBye\r\n");
}

TEST_F(DisplayFileTest, MissingInsertLeavesANoteInTheCopyAndTheLog) {
  std::string missing = dir / "gone.txt";
  WriteFile(dir / "NEWS", "News\r\n\x06" + missing + "\r\nBye\r\n");
  std::string note = "Insert [" + UpperText(missing) + "] not found";
  // Makes sure the name really is in capitals, so that the comparisons below test the spelling of
  // the note.
  ASSERT_NE(note.find("/GONE.TXT]"), std::string::npos);
  EXPECT_EQ(Copy(dir / "NEWS"), "News\r\n" + note + "\r\nBye\r\n");
  EXPECT_NE(Log().find(note), std::string::npos);
}

TEST_F(DisplayFileTest, MissingSourceStillCreatesTheDestination) {
  // The missing source is reported by the same note as a missing insert, and that note is the
  // copy's one line.
  std::string missing = dir / "welcome";
  EXPECT_EQ(Copy(missing), "Insert [" + UpperText(missing) + "] not found\r\n");
}

TEST_F(DisplayFileTest, AFileOnTheInsertChainIsNotInsertedAgain) {
  const std::string loop = dir / "LOOP", a = dir / "A", b = dir / "B", six = dir / "SIX";
  WriteFile(loop, "x\r\n\x06" + loop + "\r\n");
  WriteFile(a, "a\r\n\x06" + b + "\r\nend a\r\n");
  // Names are matched without regard to case, so A is still recognised as already being on the
  // chain.
  WriteFile(b, "b\r\n\x06" + UpperText(a) + "\r\n");  // another spelling of A
  std::string sixLines;
  // Each of the six inserts is refused on its own line and the copy goes on after it, rather than
  // stopping at the first.
  for (int i = 0; i < 6; ++i) sixLines += "\x06" + six + "\r\n";
  WriteFile(six, "six\r\n" + sixLines);
  auto itself = [](const std::string& name) { return "Insert [" + UpperText(name) + "] inserts itself\r\n"; };
  std::string sixNotes;
  // Each refusal leaves a note where the insert stood, and the including file then carries on, as
  // "end a" shows.
  for (int i = 0; i < 6; ++i) sixNotes += itself(six);

  struct Case {
    std::string source, expected;
  } cases[] = {
      {loop, "x\r\n" + itself(loop)},
      {a, "a\r\nb\r\n" + itself(a) + "end a\r\n"},
      {six, "six\r\n" + sixNotes},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Copy(c.source), c.expected) << c.source;
    EXPECT_NE(Log().find(itself(c.source).substr(0, itself(c.source).size() - 2)), std::string::npos);
  }
}

TEST_F(DisplayFileTest, InsertsNestEightLevelsDeep) {
  // F0 inserts F1, F1 inserts F2, ... up to F9.
  auto name = [this](int i) { return dir / ("F" + std::to_string(i)); };
  // F0 is the source and F1 to F8 are the eight levels below it. F9 exists but would be the ninth,
  // so a note takes its place and its own insert is never reached.
  for (int i = 0; i < 10; ++i) WriteFile(name(i), "f" + std::to_string(i) + "\r\n\x06" + name(i + 1) + "\r\n");
  std::string expected;
  for (int i = 0; i <= 8; ++i) expected += "f" + std::to_string(i) + "\r\n";
  expected += "Insert [" + UpperText(name(9)) + "] nested too deep\r\n";
  EXPECT_EQ(Copy(name(0)), expected);
}

// Nine files, each inserting the next six times: six to the eighth power
// copies of the last one without a bound on the whole copy.
TEST_F(DisplayFileTest, ACopyThatGrowsBeyondItsBoundStopsWithANote) {
  // Lines of 12 bytes with their CR LF reach the line bound first, lines of 252 the size bound. G8
  // is at the eighth level, so the nesting limit does not end the copy early.
  for (size_t width : {size_t{10}, size_t{250}}) {  // the line bound, then the size bound
    SCOPED_TRACE(width);
    auto name = [this](int i) { return dir / ("G" + std::to_string(i)); };
    for (int i = 0; i < 8; ++i) {
      std::string text = "level " + std::to_string(i) + "\r\n";
      for (int k = 0; k < 6; ++k) text += "\x06" + name(i + 1) + "\r\n";
      WriteFile(name(i), text);
    }
    WriteFile(name(8), std::string(width, 'w') + "\r\n");
    const std::string copy = Copy(name(0));
    const std::string note = "Copy of [" + UpperText(name(0)) + "] cut at ";
    // Everything before this position is copied text, so it is also the copy's size without the
    // note.
    const size_t at = copy.rfind(note);
    ASSERT_NE(at, std::string::npos) << copy.size();
    EXPECT_EQ(copy.find("\r\n", at), copy.size() - 2) << "the note is the last line";
    EXPECT_LE(at, DisplayCopyMaxBytes);
    // The note gives the number of lines ahead of it and does not count itself.
    const size_t lines = static_cast<size_t>(std::count(copy.begin(), copy.begin() + static_cast<long>(at), '\n'));
    EXPECT_LE(lines, DisplayCopyMaxLines);
    EXPECT_EQ(copy.substr(at + note.size()), std::to_string(lines) + " lines\r\n");
    // The narrow copy must stop exactly at the line bound. The wide one is checked by adding one
    // more long line, with 2 for its CR LF, which has to go past the size bound.
    if (width == 10)
      EXPECT_EQ(lines, DisplayCopyMaxLines);
    else
      EXPECT_GT(at + width + 2, DisplayCopyMaxBytes) << "the next line would not have fitted";
    EXPECT_NE(Log().find(note), std::string::npos);
  }
}

TEST_F(DisplayFileTest, CopiesIntoAnOpenDestinationAndLeavesItOpen) {
  WriteFile(dir / "BULLET1", "Bulletin\r\n");
  TextFile out;
  ASSERT_EQ(OpenText(ctx, out, dir / "OUT", TextCreate), dos::Ok);
  ASSERT_EQ(out.WriteLine("before"), dos::Ok);
  CopyDisplayFile(ctx, dir / "BULLET1", out, false);
  ASSERT_TRUE(out.IsOpen());
  ASSERT_EQ(out.WriteLine("after"), dos::Ok);
  CloseText(ctx, out);
  EXPECT_EQ(ReadFile(dir / "OUT"), "before\r\nBulletin\r\nafter\r\n");
}

TEST_F(DisplayFileTest, LinesAreCutTo255Characters) {
  // The 45 characters beyond 255 are dropped, not carried over to a line of their own.
  WriteFile(dir / "WIDE", std::string(300, 'w') + "\r\nnext\r\n");
  EXPECT_EQ(Copy(dir / "WIDE"), std::string(255, 'w') + "\r\nnext\r\n");
}

TEST_F(DisplayFileTest, DestinationThatCannotBeCreatedIsFatal) {
  WriteFile(dir / "NEWS", "News\r\n");
  TextFile out;
  // The parent directories do not exist, so creating the file fails, and the door ends with
  // DoorExit after showing the error.
  EXPECT_THROW(AsDoorCall(ctx, [&] { CopyDisplayFile(ctx, dir / "NEWS", out, true, dir / "no/such/dir/OUT"); }), DoorExit);
  EXPECT_NE(transcript.find("Fatal Error: I/O error"), std::string::npos);
}

}  // namespace
}  // namespace kavel::test

namespace kavel::test {
namespace {

// The help files shipped beside the door hold every section the door asks for.
TEST_F(InputTest, ShippedHelpFilesHaveEverySection) {
  // Points the door at the help files in the source tree, so a section renamed or removed there
  // fails here.
  ctx.session.DoorDir = KAVEL_SOURCE_DIR "/door/help/";
  for (bool ansi : {false, true}) {
    ctx.session.CallerHasAnsi = ansi;
    for (const char* section :
         {"$main", "$select", "$selcon", "$config", "$reset", "$newuser", "$upgrade"}) {
      transcript.clear();
      // Five answers carry a section through as many paging questions; Enter means yes each time.
      for (int i = 0; i < 5; ++i) AnswerWhen("More? [", "\r");
      ShowHelp(ctx, section, false);
      EXPECT_EQ(Shown("not found"), 0u) << section << (ansi ? " CBS" : " BBS");
      // A section that is found but nearly empty would pass the check above, so a minimum length
      // is asked for as well.
      EXPECT_GT(transcript.size(), 100u) << section;
    }
  }
}

}  // namespace
}  // namespace kavel::test
