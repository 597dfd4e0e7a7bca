#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/program_search.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/temp_dir.h"

namespace kavel::dos {
namespace {

using test::MappedDrive;

class ProgramSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.Executable("bin/pkzip");
    drive.Executable("bin/GSZ.EXE");
    drive.Write("bin/PKUNZIP.EXE", "not executable");
    drive.Executable("tools/pkunzip");
    drive.Executable("tools/HSLINK.EXE");
    std::filesystem::create_directories(drive / "bin/ARJ.EXE");
    drive.Executable("work/ARJ.EXE");
  }
  MappedDrive drive;
};

TEST_F(ProgramSearch, DosStylePathWithDriveLetters) {
  const char* path = "X:\\BIN;X:\\TOOLS";
  EXPECT_EQ(SearchPath("PKZIP.EXE", path), "X:\\BIN\\pkzip");   // without its extension
  EXPECT_EQ(SearchPath("GSZ.EXE", path), "X:\\BIN\\GSZ.EXE");
  EXPECT_EQ(SearchPath("PKUNZIP.EXE", path), "X:\\TOOLS\\pkunzip");  // first one cannot run
  EXPECT_EQ(SearchPath("hslink.exe", path), "X:\\TOOLS\\HSLINK.EXE");
  EXPECT_EQ(SearchPath("ARJ.EXE", path), "");  // a directory is no program
  EXPECT_EQ(SearchPath("DSZ.COM", path), "");
}

TEST_F(ProgramSearch, LinuxStylePathEvenWhenUpperCased) {
  std::string path = drive.root() + "/tools:" + drive.root() + "/bin";
  EXPECT_EQ(SearchPath("PKUNZIP.EXE", path), drive.root() + "/tools/pkunzip");
  std::string upper = path;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string found = SearchPath("PKZIP.EXE", upper);
  std::string native;
  ASSERT_EQ(ToNative(found, native), Ok) << found;
  EXPECT_EQ(native, drive / "bin/pkzip");
}

TEST_F(ProgramSearch, CurrentDirectoryComesFirst) {
  ASSERT_EQ(ChangeDir("X:\\WORK"), Ok);
  EXPECT_EQ(SearchPath("ARJ.EXE", "X:\\BIN"), "X:\\work\\ARJ.EXE");
  EXPECT_EQ(SearchPath("PKZIP.EXE", ""), "");
  EXPECT_EQ(SearchPath("PKZIP.EXE", "WORK;X:\\BIN;Q:\\NONE"), "X:\\BIN\\pkzip");
}

// Start-up looks for all its programs through one finder, which lists each
// directory once: the answers are SearchPath's, and whether a file can run
// is still asked on disk.
TEST_F(ProgramSearch, OneFinderAnswersAsSearchPathDoes) {
  const char* path = "X:\\BIN;X:\\TOOLS";
  ProgramFinder finder(path);
  for (const char* name : {"PKZIP.EXE", "GSZ.EXE", "PKUNZIP.EXE", "hslink.exe", "ARJ.EXE", "DSZ.COM"})
    EXPECT_EQ(finder.Find(name), SearchPath(name, path)) << name;
  EXPECT_EQ(finder.FindIn("PKUNZIP.EXE", "X:\\TOOLS"), "X:\\TOOLS\\pkunzip");
  EXPECT_EQ(finder.FindIn("PKUNZIP.EXE", "X:\\NONE"), "");
  ASSERT_EQ(chmod((drive / "bin/pkzip").c_str(), 0644), 0);
  EXPECT_EQ(finder.Find("PKZIP.EXE"), "");
}

// A directory the path names twice, here through a link, is read once: its
// programs are shown under the name the path gave first. Of two spellings
// of one program the first in name order is taken, however the directory
// lists them.
TEST_F(ProgramSearch, DirectoryNamedTwiceAndSpellingsInNameOrder) {
  std::filesystem::create_directory_symlink(drive / "bin", drive / "link");
  ProgramFinder finder("X:\\LINK;X:\\BIN;X:\\TOOLS");
  EXPECT_EQ(finder.Find("PKZIP.EXE"), "X:\\LINK\\pkzip");
  EXPECT_EQ(finder.Find("PKUNZIP.EXE"), "X:\\TOOLS\\pkunzip");
  drive.Executable("tools/hslink.exe");
  drive.Executable("tools/HsLink.Exe");
  EXPECT_EQ(ProgramFinder("X:\\TOOLS").Find("HSLINK.EXE"), "X:\\TOOLS\\HSLINK.EXE");
  ASSERT_EQ(chmod((drive / "tools/HSLINK.EXE").c_str(), 0644), 0);
  EXPECT_EQ(ProgramFinder("X:\\TOOLS").Find("HSLINK.EXE"), "X:\\TOOLS\\HsLink.Exe");
}

// A Linux directory of the search path (on no mapped drive) holds Linux
// names: a DOS name is found there spelt as asked, in upper or in lower
// case, never in a mixed case, which a board's directory still finds.
TEST_F(ProgramSearch, LinuxDirectoryTakesTheNameAsAskedUpperOrLower) {
  test::TempDir linux;
  auto executable = [&](const std::string& name) {
    test::WriteFile(linux / name, "#!/bin/sh\n");
    ASSERT_EQ(chmod((linux / name).c_str(), 0755), 0);
  };
  executable("pkzip");
  executable("GSZ.EXE");
  executable("hslink.exe");
  executable("Arj");
  executable("LHA");
  test::WriteFile(linux / "lha", "not executable");
  drive.Executable("tools/Arj");
  const std::string path = linux.path() + ":" + drive.root() + "/tools";
  ProgramFinder finder(path);
  struct Case {
    const char* asked;
    std::string found;
  } cases[] = {
      {"PKZIP.EXE", linux / "pkzip"},
      {"GSZ.EXE", linux / "GSZ.EXE"},
      {"HSLINK.EXE", linux / "hslink.exe"},
      {"LHA.EXE", linux / "LHA"},                   // the lower-case one cannot run
      {"ARJ.EXE", drive.root() + "/tools/Arj"},     // mixed case: only the board's
      {"DSZ.COM", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(finder.Find(c.asked), c.found) << c.asked;
    EXPECT_EQ(SearchPath(c.asked, path), c.found) << c.asked;
  }
  ASSERT_EQ(chmod((linux / "pkzip").c_str(), 0644), 0);
  EXPECT_EQ(finder.Find("PKZIP.EXE"), "");  // still asked on disk
}

}  // namespace
}  // namespace kavel::dos
