// Names in any case through the kept directory listings: the same answers
// as a fresh look-up while files come, go and change their spelling, and a
// directory read only when a name is not in its listing or has gone.
#include <sched.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <ctime>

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
    NameCache fresh;  // reads every directory on the way afresh
    dos::Result plainResult = ToNative(path, plain, fresh);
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

int64_t Ns(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

TEST_F(NameCacheTest, ASettledDirectoryIsBelievedUntilItChanges) {
  const std::string conf = Dir("GT/Conf1");
  drive.Write("GT/Conf1/a.b", "short");
  // Just written: the listing is trusted once the clock file times follow
  // has moved a tick past the directory's times.
  struct stat st;
  ASSERT_EQ(stat(conf.c_str(), &st), 0);
  const DirectoryStamp written{Ns(st.st_mtim), Ns(st.st_ctim)};
  timespec now{};
  for (int i = 0; i < 10'000'000; ++i) {
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME_COARSE, &now), 0);
    if (SettledStamp(written, Ns(now))) break;
    sched_yield();
  }
  ASSERT_TRUE(SettledStamp(written, Ns(now)));
  std::string native;
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\MESSAGE.CTL", native, names), Ok);
  ASSERT_EQ(names.Settled.count(conf), 1u);
  // Names taken out of the kept listing by hand are not looked for on disk
  // while the directory shows the same stamp, a short name neither...
  names.Dirs[conf].erase("USER_MSG.CTL");
  names.Dirs[conf].erase("A.B");
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\USER_MSG.CTL", native, names), Ok);
  EXPECT_EQ(native, conf + "/USER_MSG.CTL") << "the kept listing answered, not the directory";
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\A.B", native, names), Ok);
  EXPECT_EQ(native, conf + "/A.B") << "the kept listing answered, not the spellings";
  // ...and once a file comes, at once, the directory is read again, the new
  // file and the ones taken out found.
  drive.Write("GT/Conf1/new.file", "n");
  const char* const found[][2] = {{"NEW.FILE", "new.file"}, {"USER_MSG.CTL", "user_msg.ctl"}, {"A.B", "a.b"}};
  for (const auto& f : found) {
    ASSERT_EQ(ToNative(std::string("X:\\GT\\CONF1\\") + f[0], native, names), Ok);
    EXPECT_EQ(native, conf + "/" + f[1]);
  }
}

// Where a change after a stat always shows as a later time, a listing
// read right after a change is settled at once; elsewhere only a tick
// later.
TEST_F(NameCacheTest, AListingIsSettledAtOnceWhereEveryChangeShows) {
  const std::string conf = Dir("GT/Conf1");
  drive.Write("GT/Conf1/just.made", "n");
  std::string native;
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\MESSAGE.CTL", native, names), Ok);
  struct statfs fs {};
  ASSERT_EQ(statfs(conf.c_str(), &fs), 0);
  const bool everyChange = RunningKernelMarksEveryChange() && (fs.f_type == 0xEF53 || fs.f_type == 0x01021994 ||
                                                               fs.f_type == 0x58465342 || fs.f_type == 0x9123683E);
  EXPECT_EQ(names.Settled.count(conf), everyChange ? 1u : 0u);
  if (!everyChange) return;
  // Settled: a name taken out of the listing is not looked for on disk...
  names.Dirs[conf].erase("USER_MSG.CTL");
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\USER_MSG.CTL", native, names), Ok);
  EXPECT_EQ(native, conf + "/USER_MSG.CTL");
  // ...until the next change, made at once after the look-up's stat.
  drive.Write("GT/Conf1/other.one", "o");
  ASSERT_EQ(ToNative("X:\\GT\\CONF1\\USER_MSG.CTL", native, names), Ok);
  EXPECT_EQ(native, conf + "/user_msg.ctl");
}

TEST(KernelMarksEveryChange, FromLinux6Point13On) {
  const struct {
    const char* release;
    bool marks;
  } cases[] = {{"6.12.9", false},   {"6.13", true},     {"6.13.0-1-amd64", true}, {"7.3.0-fc-v793", true},
               {"5.15.0-91-generic", false}, {"10.0", true}, {"6", false},           {"", false},
               {"x6.14", false}};
  for (const auto& c : cases) EXPECT_EQ(KernelMarksEveryChange(c.release), c.marks) << c.release;
}

// A directory's times against the clock they were taken from: settled once
// one of them lies a whole tick of its file system's clock back, which the
// time's own digits bound.
TEST(SettledStamp, AWholeTickOfTheFileSystemsClockBack) {
  constexpr int64_t Sec = 1'000'000'000, Ms = 1'000'000;
  const int64_t clock = 1'799'000'000 * Sec + 123'456'789;
  const int64_t whole = 1'799'000'000 * Sec;  // a clock of whole seconds, maybe FAT's two
  struct Case {
    int64_t modified, changed, margin;
    bool settled;
    const char* what;
  };
  const Case cases[] = {
      {clock, clock, 0, false, "changed in this tick"},
      {clock - 1, clock - 1, 0, true, "a nanosecond clock, a nanosecond back"},
      {clock + Sec, clock + Sec, 0, false, "times ahead of the clock"},
      {whole - Sec, whole - Sec, 0, false, "whole seconds, one back"},
      {whole - Sec - Sec, whole - Sec - Sec, 0, true, "whole seconds, two back"},
      {whole + 120 * Ms, whole + 120 * Ms, 0, false, "a 10 ms clock (or coarser digits), 3.5 ms back"},
      {whole + 110 * Ms, whole + 110 * Ms, 0, true, "the same, 13.5 ms back"},
      {clock + Sec, clock - 1, 0, true, "a modification time set ahead; the change time tells"},
      {clock - Ms, clock - Ms, 2 * Sec, false, "another machine's clock: the margin on top"},
      {clock - 3 * Sec, clock - 3 * Sec, 2 * Sec, true, "the same, three seconds back"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SettledStamp(DirectoryStamp{c.modified, c.changed}, clock, c.margin), c.settled) << c.what;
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
