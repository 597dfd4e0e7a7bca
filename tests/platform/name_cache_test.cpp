// Names in any case through the kept directory listings: the same answers
// as a fresh look-up while files come, go and change their spelling, and a
// directory read only when a name is not in its listing or has gone.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/mapped_drive.h"

namespace kavel::dos {
namespace {

using test::MappedDrive;

class NameCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.Write("GT/Conf1/message.ctl", "c");
    drive.Write("GT/Conf1/user_msg.ctl", "u");
    drive.Write("GT/Conf1/gtmsgs/00001.mes", "1");
  }
  void ExpectSame(const std::string& path) {
    std::string plain, kept;
    dos::Result plainResult = ToNative(path, plain);
    EXPECT_EQ(ToNative(path, kept, names), plainResult) << path;
    EXPECT_EQ(kept, plain) << path;
  }
  std::string Dir(const std::string& below) { return drive.root() + "/" + below; }
  MappedDrive drive;
  NameCache names;
};

TEST_F(NameCacheTest, SameAnswersAsAFreshLookUpWhileFilesChange) {
  const char* paths[] = {
      "X:\\GT\\CONF1\\MESSAGE.CTL",     // long name: from the listing
      "X:\\GT\\CONF1\\USER_MSG.CTL",
      "X:\\GT\\CONF1\\GTMSGS\\00001.MES",  // short name: every spelling tried
      "X:\\GT\\CONF1\\GTMSGS\\00002.MES",  // missing: spelt as given
      "X:\\GT\\CONF1\\USER_MSG.IDX",
  };
  for (const char* p : paths) ExpectSame(p);

  // Another program renames, removes and creates files behind the listing.
  std::filesystem::rename(Dir("GT/Conf1/message.ctl"), Dir("GT/Conf1/Message.Ctl"));
  std::filesystem::remove(Dir("GT/Conf1/user_msg.ctl"));
  drive.Write("GT/Conf1/user_msg.idx", "i");
  drive.Write("GT/Conf1/gtmsgs/00002.Mes", "2");
  for (const char* p : paths) ExpectSame(p);
}

TEST_F(NameCacheTest, ListingIsKeptUntilANameIsMissing) {
  std::string native;
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\MESSAGE.CTL", native, names), Ok);
  const std::string conf = Dir("GT/Conf1");
  ASSERT_EQ(names.Dirs.count(conf), 1u);
  // A name put into the kept listing by hand is believed while it exists...
  drive.Write("GT/Conf1/other.name", "o");
  names.Dirs[conf]["MARKED.NAME"] = "other.name";
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\MARKED.NAME", native, names), Ok);
  EXPECT_EQ(native, conf + "/other.name") << "the kept listing answered, not the directory";
  // ...and the directory is read again once it has gone.
  std::filesystem::remove(conf + "/other.name");
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\MARKED.NAME", native, names), Ok);
  EXPECT_EQ(native, conf + "/MARKED.NAME");
  EXPECT_EQ(names.Dirs[conf].count("MARKED.NAME"), 0u);
}

TEST_F(NameCacheTest, ASettledDirectoryIsBelievedUntilItChanges) {
  const std::string conf = Dir("GT/Conf1");
  // Settled at once here, so that the test need not wait: the listing,
  // once read, stands for the directory.
  names.SettledAfterNs = 0;
  std::string native;
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\MESSAGE.CTL", native, names), Ok);
  ASSERT_EQ(names.Settled.count(conf), 1u);
  // A name taken out of the kept listing by hand is not looked for on disk
  // while the directory shows the same stamp...
  names.Dirs[conf].erase("USER_MSG.CTL");
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\USER_MSG.CTL", native, names), Ok);
  EXPECT_EQ(native, conf + "/USER_MSG.CTL") << "the kept listing answered, not the directory";
  // ...and once a file comes, the directory is read again, the new file
  // and the one taken out found. (The change falls in a later tick of the
  // file system's clock than the listing.)
  usleep(50'000);
  drive.Write("GT/Conf1/new.file", "n");
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\NEW.FILE", native, names), Ok);
  EXPECT_EQ(native, conf + "/new.file");
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\USER_MSG.CTL", native, names), Ok);
  EXPECT_EQ(native, conf + "/user_msg.ctl");
}

TEST_F(NameCacheTest, ARecentlyChangedDirectoryIsNotBelieved) {
  // Just written by SetUp: within the default two seconds.
  std::string native;
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\MESSAGE.CTL", native, names), Ok);
  EXPECT_EQ(names.Settled.count(Dir("GT/Conf1")), 0u);
}

}  // namespace
}  // namespace kavel::dos

namespace kavel::dos {
namespace {

TEST(ExactNativePath, OnlyPathsItCanTellWithoutALookUp) {
  test::MappedDrive drive;
  unsetenv("DOS_DRIVE_Q");
  struct Case {
    const char* path;
    bool told;
    std::string native;
  };
  const Case cases[] = {
      {"X:\\GT\\Conf1\\MESSAGE.CTL", true, drive.root() + "/GT/Conf1/MESSAGE.CTL"},
      {"X:\\GT\\\\CONF1/USER.IDX", true, drive.root() + "/GT/CONF1/USER.IDX"},
      {"/tmp/Some\\File", true, "/tmp/Some/File"},
      {"X:\\GT\\..\\USER.CTL", false, ""},
      {"X:\\GT\\.\\USER.CTL", false, ""},
      {"X:GT\\USER.CTL", false, ""},   // relative to the drive's directory
      {"GT\\USER.CTL", false, ""},
      {"Q:\\GT\\USER.CTL", false, ""},  // unmapped drive
      {"X:\\", false, ""},
  };
  for (const Case& c : cases) {
    std::string native;
    EXPECT_EQ(ExactNativePath(c.path, native), c.told) << c.path;
    if (c.told) {
      EXPECT_EQ(native, c.native) << c.path;
    }
  }
}

}  // namespace
}  // namespace kavel::dos
