// ToNative through a PathCache must give what the plain look-up gives, also
// when files come and directories go while the cache is held.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/mapped_drive.h"

namespace kavel::dos {
namespace {

using test::MappedDrive;

class PathCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DOS_DRIVE_Q");
    drive.Write("GT/Conf1/GtMsgs/00001.mes", "1");
    drive.Write("GT/Conf1/GtMsgs/00002.MES", "2");
    drive.Write("GT/conf2/GTMSGS/00001.Mes", "3");
    drive.Write("GT/Conf1/MESSAGE.CTL", "c");
  }
  // Both look-ups of one path, checked against each other.
  void ExpectSame(const std::string& path) {
    std::string plain, cached;
    dos::Result plainResult = ToNative(path, plain);
    EXPECT_EQ(ToNative(path, cached, cache), plainResult) << path;
    EXPECT_EQ(cached, plain) << path;
  }
  MappedDrive drive;
  PathCache cache;
};

TEST_F(PathCacheTest, GivesThePlainResultInAnyOrderOfPaths) {
  const char* paths[] = {
      "X:\\GT\\CONF1\\GTMSGS\\00001.MES",
      "X:\\GT\\CONF1\\GTMSGS\\00002.MES",
      "x:\\gt\\conf1\\gtmsgs\\00002.mes",      // same directory, other spelling
      "X:\\GT\\CONF1\\GTMSGS\\00003.MES",      // missing file: spelt as given
      "X:\\GT\\CONF2\\GTMSGS\\00001.MES",      // another directory
      "X:\\GT\\CONF1\\MESSAGE.CTL",
      "X:\\GT\\CONF3\\GTMSGS\\00001.MES",      // missing directory
      "X:\\GT\\CONF1\\MESSAGE.CTL\\00001.MES",  // a file is no directory
      "X:\\GT\\CONF2\\..\\CONF1\\GTMSGS\\00001.MES",
      "X:\\GT\\CONF1\\GTMSGS\\..",
      "X:\\GT\\CONF1\\GTMSGS\\",
      "Q:\\GT\\CONF1\\GTMSGS\\00001.MES",       // unmapped drive
      "GT\\CONF1\\GTMSGS\\00001.MES",           // relative: from the current directory
      "X:\\GT\\CONF1\\GTMSGS\\00001.MES",
  };
  for (const char* path : paths) ExpectSame(path);
  ASSERT_EQ(chdir(drive.root().c_str()), 0);
  ExpectSame("GT\\CONF1\\GTMSGS\\00001.MES");
  ExpectSame(drive.root() + "/gt/conf1/gtmsgs/00001.MES");
}

TEST_F(PathCacheTest, FindsAFileCreatedAfterTheDirectoryWasCached) {
  ExpectSame("X:\\GT\\CONF1\\GTMSGS\\00001.MES");
  std::string native;
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\GTMSGS\\00009.MES", native, cache), Ok);
  EXPECT_EQ(native, drive / "GT/Conf1/GtMsgs/00009.MES");
  drive.Write("GT/Conf1/GtMsgs/00009.mes", "9");  // another node posts
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\GTMSGS\\00009.MES", native, cache), Ok);
  EXPECT_EQ(native, drive / "GT/Conf1/GtMsgs/00009.mes");
}

TEST_F(PathCacheTest, ADirectoryRemovedMeanwhileIsReportedMissing) {
  ExpectSame("X:\\GT\\CONF2\\GTMSGS\\00001.MES");
  std::filesystem::remove_all(drive / "GT/conf2");
  std::string native;
  EXPECT_EQ(ToNative("X:\\GT\\CONF2\\GTMSGS\\00001.MES", native, cache), PathNotFound);
  EXPECT_EQ(ToNative("X:\\GT\\CONF2\\GTMSGS\\00002.MES", native, cache), PathNotFound);
}

}  // namespace
}  // namespace kavel::dos
