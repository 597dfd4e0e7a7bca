/*
 * Raises fatal errors and checks what each leaves behind: the text shown to the caller, the line
 * in KAVEL.LOG and the exit, which arrives as a DoorExit exception carrying the code. IoErrorFatal
 * and FileErrorFatal turn a DOS error code and a file name into the same kind of "Fatal Error:"
 * line that FatalError writes for a plain message. The flag FatalInProgress links the tests: while
 * it is set, a further fatal error shows and logs nothing and only ends the step that raised it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "door/core/fatal_error.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_fixture.h"

namespace kavel::test {
namespace {

class FatalErrorTest : public TerminalTest {
 protected:
  // Logging has to be on and pointed at the temporary directory before an error is raised, because
  // Log() reads the file from there.
  FatalErrorTest() {
    ctx.session.Opt.LogEnabled = true;
    ctx.session.Host.LogDir = dir.path();
    CaptureTranscript();
  }
  std::string Log() { return ReadFile(dir / "KAVEL.LOG"); }
  // A normal return from FatalError is recorded as a failure. ADD_FAILURE is used because FAIL()
  // contains a plain return, which does not compile in a function that returns int; -1 matches no
  // code the tests expect.
  int ExitCodeOf(std::string_view message) {
    try {
      AsDoorCall(ctx, [&] { FatalError(ctx, message); });
    } catch (const DoorExit& e) {
      return e.code;
    }
    ADD_FAILURE() << "FatalError returned";
    return -1;
  }
  TempDir dir;
};

TEST_F(FatalErrorTest, ShowsLogsAndEndsWithLogOffsExitCode) {
  EXPECT_EQ(ExitCodeOf("Input timeout"), 0);
  EXPECT_NE(transcript.find("  Fatal Error: Input timeout\r\n"), std::string::npos);
  EXPECT_NE(Log().find("  Fatal Error: Input timeout\r\n"), std::string::npos);
  EXPECT_FALSE(LogIsOpen(ctx));
}

TEST_F(FatalErrorTest, WithoutGoodbyeTheExitCodeIs1) {
  ctx.session.Opt.GoodbyeCommand = false;
  EXPECT_EQ(ExitCodeOf("Time limit has expired"), 1);
}

TEST_F(FatalErrorTest, LongMessageBreaksAtTheLastSpaceWithinTheWidth) {
  // "Fatal Error: " + 87 characters, with a space exactly at the 77th
  // character of the whole text (after the y's) and one before it.
  std::string message = std::string(57, 'x') + " " + std::string(5, 'y') + " " + std::string(23, 'z');
  std::string text = "Fatal Error: " + message;
  ASSERT_EQ(text.size(), 100u);
  ExitCodeOf(message);
  // The first row keeps 13 + 57 + 1 + 5 = 76 characters. The space at 77 is dropped at the break,
  // and the z's start a new row with the same indent of two. Breaking at the earlier space,
  // character 71, would move the y's down as well.
  std::string first = "Fatal Error: " + std::string(57, 'x') + " " + std::string(5, 'y');
  EXPECT_NE(transcript.find("  " + first + "\r\n  " + std::string(23, 'z') + "\r\n"), std::string::npos)
      << transcript;
  // The log line is not wrapped: all 100 characters stay on one line.
  EXPECT_NE(Log().find("  " + text + "\r\n"), std::string::npos);
}

TEST_F(FatalErrorTest, RedBarAndBellsForAnAnsiCaller) {
  GiveCallerAnsi();
  ctx.terminal.Display = LocalDisplay::None;
  ExitCodeOf("COM I/O timeout");
  // The message row is bright white on red from column 1 to 80.
  int row = -1;
  for (int r = 0; r < MirrorRows; ++r)
    if (Row(r).find("Fatal Error: COM I/O timeout") != std::string::npos) row = r;
  // This must stop the test, since a row of -1 would index in front of the screen array below.
  ASSERT_GE(row, 0);
  EXPECT_EQ(Row(row).substr(0, 2), "  ");
  EXPECT_EQ(ctx.terminal.Screen[static_cast<size_t>(row * 80)].Attr, 0x4F);
  EXPECT_EQ(ctx.terminal.Screen[static_cast<size_t>(row * 80 + 79)].Attr, 0x4F);
}

TEST_F(FatalErrorTest, AFatalErrorWhileOneIsHandledEndsOnlyItsStep) {
  // Set by hand, this stands for a first fatal error that is still being dealt with.
  ctx.terminal.FatalInProgress = true;
  bool after = false;
  IgnoringFatalErrors([&] {
    FatalError(ctx, "second");
    after = true;
  });
  EXPECT_FALSE(after);
  EXPECT_EQ(transcript, "");
  EXPECT_FALSE(LogIsOpen(ctx));
  EXPECT_EQ(ReadFile(dir / "KAVEL.LOG"), "");
}

TEST_F(FatalErrorTest, IoErrorNamesTheFileUpToItsNul) {
  IoErrorFatal(ctx, dos::Ok, "C:\\GT\\USER.CTL");  // success: nothing
  EXPECT_FALSE(ctx.terminal.FatalInProgress);
  try {
    // The length is given because a view made from the bare literal would end at the NUL: 14
    // characters of path, the NUL and 4 of junk make 19.
    AsDoorCall(ctx, [&] { IoErrorFatal(ctx, dos::AccessDenied, std::string_view("C:\\GT\\USER.CTL\0junk", 19)); });
    FAIL() << "no exit";
  } catch (const DoorExit&) {
  }
  EXPECT_NE(Log().find("Fatal Error: I/O error [5] on file [C:\\GT\\USER.CTL] ("), std::string::npos) << Log();
}

// The log line keeps the door's words and adds the native path and the
// system's reason; a note of its own follows on the screen and in the log.
TEST_F(FatalErrorTest, TheLogLineAddsTheLinuxFactsAndANoteFollowsIt) {
  MappedDrive drive('Y');
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::string logged;
  };
  // The reason in brackets comes from errno when it is set, otherwise from the DOS code, as 39
  // gives "No space left on device". The lambdas set errno right before the call, because the
  // clean-up between cases could change it.
  const Case cases[] = {
      {"I/O error with its errno", [&] { errno = EACCES; IoErrorFatal(ctx, dos::AccessDenied, "Y:\\GT\\USER.CTL"); },
       "Fatal Error: I/O error [5] on file [Y:\\GT\\USER.CTL] (" + drive.root() + "/GT/USER.CTL: Permission denied)\r\n"},
      {"I/O error without one", [&] { errno = 0; IoErrorFatal(ctx, dos::DiskFull, "Y:\\FULL.DAT"); },
       "Fatal Error: I/O error [39] on file [Y:\\FULL.DAT] (" + drive.root() + "/FULL.DAT: No space left on device)\r\n"},
      {"lock fail", [&] { FileErrorFatal(ctx, dos::LockViolation, "Y:\\GT\\KAVEL.CTL", 0, true); },
       "Fatal Error: Lock fail [33] on file [Y:\\GT\\KAVEL.CTL] (" + drive.root() +
           "/GT/KAVEL.CTL: locked by another process)\r\n"},
      {"unmapped drive", [&] { FileErrorFatal(ctx, dos::InvalidDrive, "Q:\\GT\\USER.CTL", 0); },
       "Fatal Error: I/O error [15] on file [Q:\\GT\\USER.CTL] (Drive Q: is not mapped: set DOS_DRIVE_Q to the "
       "Linux directory (an absolute path) that stands for it)\r\n"},
      {"a note line", [&] { FatalError(ctx, "Went wrong", FatalFacts{"", "Set THIS to that"}); },
       "Fatal Error: Went wrong\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Left set by the case before, the flag would silence this one. The log and transcript are
    // emptied too, so that old text cannot match.
    ctx.terminal.FatalInProgress = false;
    std::filesystem::remove(dir / "KAVEL.LOG");
    transcript.clear();
    EXPECT_THROW(AsDoorCall(ctx, c.raise), DoorExit);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
  // The note stands after the red bar and after the fatal line.
  EXPECT_NE(transcript.find("Set THIS to that\r\n"), std::string::npos) << transcript;
  // These checks read what the last run of the loop left, so the note case has to stay last in the
  // table.
  EXPECT_GT(Log().find("Set THIS to that\r\n"), Log().find("Fatal Error: Went wrong\r\n")) << Log();
}

}  // namespace
}  // namespace kavel::test
