#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/saved_environment.h"

namespace kavel::dos {
namespace {

using test::MappedDrive;

class DosPath : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DOS_DRIVE_Q");
    drive.Write("GT/Data/User.CTL", "u");
    drive.Write("GT/gtmsgs/0001.mes", "m");
  }
  std::string Native(std::string_view path, Result expect = Ok) {
    std::string native;
    EXPECT_EQ(ToNative(path, native), expect) << path;
    return native;
  }
  MappedDrive drive;
};

TEST_F(DosPath, ResolvesEveryComponentCaseInsensitively) {
  struct Case {
    const char* dos;
    const char* native;  // below the drive root
  };
  const Case cases[] = {
      {"X:\\GT\\DATA\\USER.CTL", "/GT/Data/User.CTL"},
      {"x:\\gt\\data\\user.ctl", "/GT/Data/User.CTL"},
      {"X:\\GT\\GTMSGS\\0001.MES", "/GT/gtmsgs/0001.mes"},
      {"X:\\GT\\.\\DATA\\..\\GTMSGS\\", "/GT/gtmsgs"},
      {"X:\\..\\..\\GT", "/GT"},  // ".." stops at the drive's root
      {"X:\\GT\\DATA\\NewFile.Txt", "/GT/Data/NewFile.Txt"},  // new: spelt as given
      {"X:/GT/Data", "/GT/Data"},
  };
  for (const Case& c : cases) EXPECT_EQ(Native(c.dos), drive.root() + c.native) << c.dos;
}

TEST_F(DosPath, ReportsMissingDrivesAndDirectoriesAsDosDoes) {
  Native("Q:\\GT\\USER.CTL", InvalidDrive);
  Native("X:\\NOSUCH\\USER.CTL", PathNotFound);
  Native("X:\\GT\\DATA\\USER.CTL\\MORE", PathNotFound);  // a file is no directory
  // An empty path is an error and does not stand for the current directory.
  Native("", PathNotFound);
  setenv("DOS_DRIVE_Q", (drive / "gone").c_str(), 1);
  Native("Q:\\FILE", PathNotFound);  // mapped to a directory that is not there
  unsetenv("DOS_DRIVE_Q");
}

TEST_F(DosPath, NativePathsTakeBackslashesAndUpperCase) {
  // Start-up upper-cases PATH, GTPATH and COMSPEC; native ones must still resolve.
  std::string upper = drive.root();
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Native(upper + "\\GT\\DATA\\USER.CTL"), drive / "GT/Data/User.CTL");
  EXPECT_EQ(Native(drive.root() + "/GT/\\data"), drive / "GT/Data");
  // A native path has no drive letter to gain and stays native, even though x does not exist.
  EXPECT_EQ(FullPath(drive.root() + "/x"), drive.root() + "/x");
}

// A Linux directory that PATH, GTPATH or COMSPEC names has the one spelling
// the environment gives it, however start-up upper-cased the variable:
// that one is taken, and no other is tried, even where the disk has one.
// Below it, DOS names are still found in any case.
TEST_F(DosPath, DirectoriesTheEnvironmentNamesKeepItsSpelling) {
  drive.Executable("Bin/pkzip");
  drive.Executable("BIN/pkzip");
  drive.Write("tools/x");
  drive.Executable("Shell/command");
  test::SavedEnvironment env;
  env.Set("PATH", drive.root() + "/Bin:" + drive.root() + "/Tools/:/usr/bin");
  env.Set("GTPATH", drive.root() + "/GT");
  env.Set("COMSPEC", drive.root() + "/Shell/command");
  std::string upper = drive.root();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string path;
    Result result;
    std::string native;
  };
  const Case cases[] = {
      {upper + "/BIN/pkzip", Ok, drive / "Bin/pkzip"},  // not BIN, the upper-cased spelling
      {upper + "/TOOLS/X", PathNotFound, ""},           // PATH's Tools is not there, tools is
      {upper + "/TOOLS", Ok, drive / "Tools"},          // itself still to be made
      {upper + "\\GT\\DATA\\USER.CTL", Ok, drive / "GT/Data/User.CTL"},
      {upper + "/SHELL/COMMAND", Ok, drive / "Shell/command"},
      {upper + "/SHELL/COMMAND/X", PathNotFound, ""},  // a file is no directory
  };
  for (const Case& c : cases) {
    std::string native;
    EXPECT_EQ(ToNative(c.path, native), c.result) << c.path;
    if (c.result == Ok) {
      EXPECT_EQ(native, c.native) << c.path;
    }
  }
}

TEST_F(DosPath, CurrentDirectoryIsTheProcessOne) {
  ASSERT_EQ(ChangeDir("x:\\gt\\data"), Ok);
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), drive / "GT/Data");  // so child programs inherit it
  EXPECT_EQ(GetCurrentDir(), "X:\\GT\\Data");
  EXPECT_EQ(Native("USER.CTL"), drive / "GT/Data/User.CTL");
  EXPECT_EQ(Native("..\\GTMSGS\\0001.MES"), drive / "GT/gtmsgs/0001.mes");
  // A leading backslash starts at the root of the current drive, while "X:" without one, below,
  // starts at its current directory.
  EXPECT_EQ(Native("\\GT"), drive / "GT");
  EXPECT_EQ(Native("X:USER.CTL"), drive / "GT/Data/User.CTL");

  // The disk has User.CTL, but the name stays as typed; only the directory part comes from the
  // disk's spelling.
  EXPECT_EQ(FullPath("USER.CTL"), "X:\\GT\\Data\\USER.CTL");
  // Two steps up from GT\Data reach the root, and the third stays there.
  EXPECT_EQ(FullPath("..\\..\\..\\A.B"), "X:\\A.B");
  EXPECT_EQ(FullPath("\\KAVEL\\.\\K.CNF"), "X:\\KAVEL\\K.CNF");
  EXPECT_EQ(FullPath("x:"), "X:\\GT\\Data");

  ASSERT_EQ(ChangeDir("X:\\"), Ok);
  EXPECT_EQ(GetCurrentDir(), "X:\\");
  EXPECT_EQ(ChangeDir("X:\\NOSUCH"), PathNotFound);
  EXPECT_EQ(ChangeDir("X:\\GT\\DATA\\USER.CTL"), PathNotFound);
  EXPECT_EQ(ChangeDir("Q:\\"), InvalidDrive);
  // None of the three failed changes above moved the process.
  EXPECT_EQ(GetCurrentDir(), "X:\\");
}

TEST_F(DosPath, OtherDriveRelativePathStartsAtItsRoot) {
  MappedDrive other('Y');
  other.Write("DIR/F.TXT");
  ASSERT_EQ(ChangeDir("X:\\GT"), Ok);
  // The current directory is on X:, so it has no part in a relative path on Y:.
  EXPECT_EQ(FullPath("Y:DIR\\F.TXT"), "Y:\\DIR\\F.TXT");
  EXPECT_EQ(Native("Y:DIR\\F.TXT"), other / "DIR/F.TXT");
}

TEST_F(DosPath, MappingThroughASymbolicLinkAndRelativeMappings) {
  test::TempDir links;
  std::string link = links / "c";
  ASSERT_EQ(symlink(drive.root().c_str(), link.c_str()), 0);
  // X: leads to the same directory, so it is unmapped to leave Q: as the one drive that can name
  // it.
  unsetenv("DOS_DRIVE_X");
  setenv("DOS_DRIVE_Q", link.c_str(), 1);
  ASSERT_EQ(ChangeDir("Q:\\GT"), Ok);
  EXPECT_EQ(GetCurrentDir(), "Q:\\GT");  // though getcwd() names the link's target
  setenv("DOS_DRIVE_X", "relative/dir", 1);
  // A mapping has to be an absolute path; a relative one counts as no drive at all.
  Native("X:\\GT", InvalidDrive);
  unsetenv("DOS_DRIVE_Q");
}

TEST_F(DosPath, CurrentDirectoryOutsideEveryDriveStaysNative) {
  test::TempDir elsewhere;
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  EXPECT_EQ(GetCurrentDir(), elsewhere.path());
  // No drive covers this directory, so the full path is native too and its backslash becomes a
  // slash.
  EXPECT_EQ(FullPath("SUB\\F.TXT"), elsewhere.path() + "/SUB/F.TXT");
  EXPECT_EQ(Native("F.TXT"), elsewhere / "F.TXT");
}

}  // namespace
}  // namespace kavel::dos
