// The command interpreter stand-in: copies with DOS paths and batch files.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/mapped_drive.h"
#include "tests/support/standin_run.h"
#include "tests/support/temp_dir.h"

#include <cctype>

namespace kavel::test {
namespace {

TEST(CommandTest, CopiesWithDosPathsIntoAFileOrADirectory) {
  MappedDrive c('C');
  c.Write("KAVEL1.WRK/NONAME.QWK", "packet bytes");
  c.Write("prepack/old.txt", "");
  c.Write("UP/NONAME.REP", "reply packet");
  std::string command = BinProgram("command");

  // A directory destination keeps the name; the directory is found in any case.
  EXPECT_EQ(RunIn(c / "KAVEL1.WRK", {command, "/c", "copy", "NONAME.QWK", "C:\\PREPACK"}), 0);
  EXPECT_EQ(ReadFile(c / "prepack/NONAME.QWK"), "packet bytes");

  // A native destination, upper-cased as the door passes a /PD path, beside
  // a COPY switch that changes nothing.
  c.Write("native/old.txt", "");
  c.Write("KAVEL1.WRK/NONAME.QW1", "second packet");
  std::string native = c / "native";
  for (char& ch : native) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(RunIn(c / "KAVEL1.WRK", {command, "/c", "copy", "/b", "NONAME.QW1", native}), 0);
  EXPECT_EQ(ReadFile(c / "native/NONAME.QW1"), "second packet");

  // The upload's copy: a DOS source into a file of the current directory,
  // replacing what is there.
  c.Write("KAVEL1.WRK/NONAME.REP", "an older upload, longer than the new one");
  EXPECT_EQ(RunIn(c / "KAVEL1.WRK", {command, "/C", "COPY", "C:\\UP\\NONAME.REP", "NONAME.REP"}), 0);
  EXPECT_EQ(ReadFile(c / "KAVEL1.WRK/NONAME.REP"), "reply packet");
}

TEST(CommandTest, FailedCopiesReportFailureAndKeepTheFile) {
  MappedDrive c('C');
  c.Write("W/NONAME.QWK", "packet bytes");
  std::string command = BinProgram("command");
  EXPECT_EQ(RunIn(c / "W", {command, "/c", "copy", "MISSING.QWK", "C:\\"}), 1);
  // Onto itself, also through another spelling: the file must survive.
  EXPECT_EQ(RunIn(c / "W", {command, "/c", "copy", "NONAME.QWK", "C:\\W\\noname.qwk"}), 1);
  EXPECT_EQ(ReadFile(c / "W/NONAME.QWK"), "packet bytes");
  EXPECT_EQ(RunIn(c / "W", {command, "/c", "copy", "NONAME.QWK", "Q:\\NOWHERE"}), 1);
}

// A disk that fills up during the copy (a file-size limit stands in for
// it): the copy fails and leaves no cut file behind, whether it was to
// create the target or to replace an older one.
TEST(CommandTest, CopyThatCannotWriteEveryByteFailsAndRemovesTheTarget) {
  MappedDrive c('C');
  const std::string packet(20000, 'P');
  c.Write("W/NONAME.QWK", packet);
  c.Write("OUT/README", "");
  struct Case {
    const char* name;
    const char* destination;  // DOS form
    const char* target;       // below the drive
    bool earlierFile;
  } cases[] = {
      {"into a directory", "C:\\OUT", "OUT/NONAME.QWK", false},
      {"onto a named file", "C:\\OUT\\NEW.QWK", "OUT/NEW.QWK", false},
      {"over an older file", "C:\\OUT\\OLD.QWK", "OUT/OLD.QWK", true},
  };
  const std::string command = BinProgram("command");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.earlierFile) c.Write(k.target, "an older packet");
    EXPECT_EQ(RunWithFileLimit(c / "W", {command, "/c", "copy", "NONAME.QWK", k.destination}, 8192), 1);
    struct stat st;
    EXPECT_NE(stat((c / k.target).c_str(), &st), 0) << "a cut file of " << st.st_size << " bytes is left";
    // With room for it the same copy goes through.
    EXPECT_EQ(RunWithFileLimit(c / "W", {command, "/c", "copy", "NONAME.QWK", k.destination}, 1 << 20), 0);
    EXPECT_TRUE(ReadFile(c / k.target) == packet) << ReadFile(c / k.target).size() << " bytes";
  }
  EXPECT_TRUE(ReadFile(c / "W/NONAME.QWK") == packet) << "the source is never touched";
}

TEST(CommandTest, RunsABatchFileWithDosLineEndsAsAShellScript) {
  MappedDrive c('C');
  c.Write("GT/GT_PIGGY.BAT", "echo ran $1 > piggy.out\r\nexit 3\r\n");
  EXPECT_EQ(RunIn(c.root(), {BinProgram("command"), "/c", "C:\\GT\\GT_PIGGY.BAT", "arg"}), 3);
  EXPECT_EQ(ReadFile(c / "piggy.out"), "ran arg\n");
  EXPECT_EQ(RunIn(c.root(), {BinProgram("command"), "/c", "C:\\GT\\NONE.BAT"}), 1);
  EXPECT_EQ(RunIn(c.root(), {BinProgram("command"), "/c", "format", "c:"}), 1);
}

}  // namespace
}  // namespace kavel::test
