// DIRFIX: the host's GTMDIR.BBS copied into MM without the door's additions.
#include "tools/dirfix/dirfix.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace kavel::test {
namespace {

// Each case gives an input line, whether it is kept, and the exact text expected for a kept line.
TEST(DirfixLine, BoardLinesCommentsAndOtherLines) {
  struct Case {
    const char* in;
    bool kept;
    const char* out;
  } cases[] = {
      // The door's conference annotation goes; prefix and description stay.
      {"*=3 C:\\GT\\MSGS\\CONF1,12/Local_Chat Local chat area", true, "*=3 C:\\GT\\MSGS\\CONF1 Local chat area"},
      // Lower-case path raised; the description keeps its case.
      {"A c:\\gt\\msgs\\general General Chatter", true, "A C:\\GT\\MSGS\\GENERAL General Chatter"},
      // Attribute characters after the class are part of the prefix.
      {"**Z ^~<$#d:\\net\\mail,5/Net Net mail", true, "**Z ^~<$#D:\\NET\\MAIL Net mail"},
      // Letters beyond a-z are left alone in the path.
      {"B c:\\caf\x82,3/x caf\x82", true, "B C:\\CAF\x82 caf\x82"},
      {";KAVEL=1,General", false, ""},
      {"; a remark", false, ""},
      {" group line, lower case, ,commas", true, " group line, lower case, ,commas"},
      {".Section c:\\x,1/y", true, ".Section c:\\x,1/y"},
      // A path without a description after it: copied as it stands.
      {"A c:\\gt\\msgs\\general,1/Gen", true, "A c:\\gt\\msgs\\general,1/Gen"},
      {"*", true, "*"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // The seed text makes a kept line that was not written to out fail the comparison below. For a
    // dropped line out is not looked at.
    std::string out = "unchanged";
    EXPECT_EQ(CleanDirectoryLine(c.in, out), c.kept);
    if (c.kept) {
      EXPECT_EQ(out, c.out);
    }
  }
}

struct DirfixRun : ::testing::Test {
  TempDir tmp;
  void SetUp() override {
    // Drive C: is mapped to the temporary directory, so C:\GT in a test is tmp/GT on disk. MM is
    // made here because a run without it fails with code 3.
    setenv("DOS_DRIVE_C", tmp.path().c_str(), 1);
    std::filesystem::create_directories(tmp / "GT/MM");
  }
  // GTPATH belongs to the whole process, so a value left behind would reach the next test;
  // DOS_DRIVE_C is set again by each SetUp.
  void TearDown() override { unsetenv("GTPATH"); }
  int Run(std::string& out) {
    std::ostringstream os;
    int code = RunDirfix(os);
    out = os.str();
    return code;
  }
};

TEST_F(DirfixRun, WritesTheCleanedCopyIntoMm) {
  // The input mixes what the copy must even out: two comment lines to drop, one line ending in a
  // bare LF that comes out with CR LF, and a closing 0x1A that is not copied.
  WriteFile(tmp / "GT/GTMDIR.BBS",
            ";KAVEL=GROUP,Z\r\n"
            " Public Z\r\n"
            "*=3 C:\\GT\\MSGS\\CONF1,12/Local_Chat Local chat area\r\n"
            "; remark\r\n"
            "A c:\\gt\\msgs\\net Net mail\n"
            ".end\r\n"
            "\x1A");
  // Lower case and a closing backslash are accepted: the report below names C:\GT\GTMDIR.BBS,
  // upper case and without a doubled backslash.
  setenv("GTPATH", "c:\\gt\\", 1);
  std::string out;
  ASSERT_EQ(Run(out), 0) << out;
  EXPECT_EQ(ReadFile(tmp / "GT/MM/GTMDIR.BBS"),
            " Public Z\r\n"
            "*=3 C:\\GT\\MSGS\\CONF1 Local chat area\r\n"
            "A C:\\GT\\MSGS\\NET Net mail\r\n"
            ".end\r\n");
  EXPECT_EQ(out.rfind("DIRFIX V1.0", 0), 0u) << out;
  EXPECT_NE(out.find("C:\\GT\\GTMDIR.BBS -> C:\\GT\\MM\\GTMDIR.BBS\n"), std::string::npos) << out;
}

TEST_F(DirfixRun, ReplacesAnEarlierCopy) {
  WriteFile(tmp / "GT/GTMDIR.BBS", " only\r\n");
  // The earlier copy is longer than the new one, so a file overwritten without being cut to length
  // would keep its tail and fail the comparison.
  WriteFile(tmp / "GT/MM/GTMDIR.BBS", "a much longer earlier copy of the file\r\n");
  setenv("GTPATH", "C:\\GT", 1);
  std::string out;
  ASSERT_EQ(Run(out), 0) << out;
  EXPECT_EQ(ReadFile(tmp / "GT/MM/GTMDIR.BBS"), " only\r\n");
}

TEST_F(DirfixRun, Failures) {
  std::string out;
  // The three failures follow the order of the run: no GTPATH gives 1, a source that cannot be
  // opened 2, a target that cannot be created 3. Each step repairs the cause before it.
  unsetenv("GTPATH");
  EXPECT_EQ(Run(out), 1);
  EXPECT_NE(out.find("GTPATH not set"), std::string::npos) << out;

  setenv("GTPATH", "C:\\GT", 1);
  EXPECT_EQ(Run(out), 2);
  EXPECT_NE(out.find("Error opening C:\\GT\\GTMDIR.BBS\n  " + tmp / "GT/GTMDIR.BBS" +
                     ": No such file or directory"),
            std::string::npos)
      << out;

  WriteFile(tmp / "GT/GTMDIR.BBS", " x\r\n");
  std::filesystem::remove_all(tmp / "GT/MM");
  EXPECT_EQ(Run(out), 3);
  // The directory that was looked in, and the name it lacks.
  EXPECT_NE(out.find("Error creating C:\\GT\\MM\\GTMDIR.BBS\n  " + tmp / "GT/MM/GTMDIR.BBS" +
                     ": No such file or directory (drive C: is " + tmp.path() + "; " + tmp / "GT" + " holds no MM)"),
            std::string::npos)
      << out;
  // The failed run reports the lacking directory and does not make it.
  EXPECT_FALSE(std::filesystem::exists(tmp / "GT/MM"));
}

TEST(DirfixProgram, ExitCodeOfTheBuiltProgram) {
  TempDir tmp;
  // GTPATH is removed for the child alone, and both output streams go to one file, so the message
  // is found whichever stream carries it.
  std::string cmd = "env -u GTPATH " KAVEL_BIN_DIR "/dirfix > " + (tmp / "out") + " 2>&1";
  int status = std::system(cmd.c_str());
  // system() returns a wait status, not an exit code; WEXITSTATUS has a meaning only once
  // WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadFile(tmp / "out").find("GTPATH not set"), std::string::npos);
}

}  // namespace
}  // namespace kavel::test
