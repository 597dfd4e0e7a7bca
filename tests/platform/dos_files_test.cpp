/*
 * Pins down how the DOS file layer answers on a native file system: error numbers, look-up in any
 * case, wildcards and packed time stamps. Most file tests map drive X: to a directory through
 * MappedDrive, set files up by native path, act through DOS paths and then look at the disk again.
 * Steps within a test build on each other, since later checks rely on files that earlier calls
 * made, renamed or removed.
 */
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/temp_dir.h"

namespace kavel::dos {
namespace {

using test::MappedDrive;

// Asks the native file system directly, so on a case-sensitive one it tells spellings apart that
// the DOS calls treat as the same name.
bool OnDisk(const std::string& native) { return std::filesystem::exists(native); }

TEST(DosErrors, ErrnoMapsToDosNumbers) {
  // Several errno values share one DOS number, so the mapping can't be turned round: EACCES, EPERM
  // and EISDIR all become AccessDenied.
  const std::pair<int, Error> cases[] = {
      {0, Ok},
      {ENOENT, FileNotFound},
      {ENOTDIR, PathNotFound},
      {EMFILE, TooManyOpenFiles},
      {ENFILE, TooManyOpenFiles},
      {EACCES, AccessDenied},
      {EPERM, AccessDenied},
      {EISDIR, AccessDenied},
      {EBADF, InvalidHandle},
      {ENOMEM, InsufficientMemory},
      {EROFS, WriteProtect},
      {EBUSY, SharingViolation},
      {EAGAIN, LockViolation},
      {ENOSPC, DiskFull},
      {EEXIST, FileAlreadyExists},
      {EIO, GeneralFailure},
  };
  for (auto [err, dos] : cases) EXPECT_EQ(ErrorFromErrno(err), dos) << err;
}

TEST(DosFiles, DirectoriesAndFilesAnswerLikeDos) {
  MappedDrive drive;
  drive.Write("GT/Host.Dat", "x");

  EXPECT_EQ(MakeDir("X:\\GT\\KavelUsr"), Ok);
  EXPECT_TRUE(OnDisk(drive / "GT/KavelUsr"));  // created as the door spells it
  // The same directory in another case already exists, so it is refused and no second one is made
  // beside it.
  EXPECT_EQ(MakeDir("X:\\GT\\KAVELUSR"), AccessDenied);
  EXPECT_EQ(MakeDir("X:\\NOSUCH\\SUB"), PathNotFound);
  EXPECT_TRUE(DirectoryExists("x:\\gt\\kavelusr"));
  EXPECT_FALSE(FileExists("X:\\GT\\KAVELUSR"));
  EXPECT_TRUE(FileExists("X:\\GT\\HOST.DAT"));
  EXPECT_FALSE(DirectoryExists("X:\\GT\\HOST.DAT"));

  // Host.Dat and KavelUsr are still inside.
  EXPECT_EQ(RemoveDir("X:\\GT"), AccessDenied);  // not empty
  EXPECT_EQ(RemoveDir("X:\\GT\\KAVELUSR"), Ok);
  // A missing directory is a path error, while DeleteFile below reports a missing file in an
  // existing directory as FileNotFound.
  EXPECT_EQ(RemoveDir("X:\\GT\\KAVELUSR"), PathNotFound);

  EXPECT_EQ(DeleteFile("X:\\GT\\NOSUCH.DAT"), FileNotFound);
  EXPECT_EQ(DeleteFile("X:\\NOSUCH\\HOST.DAT"), PathNotFound);
  EXPECT_EQ(DeleteFile("X:\\GT"), AccessDenied);
  EXPECT_EQ(DeleteFile("x:\\gt\\host.dat"), Ok);
  EXPECT_FALSE(OnDisk(drive / "GT/Host.Dat"));
}

TEST(DosFiles, RenameNeverReplaces) {
  MappedDrive drive;
  drive.Write("A.TXT", "a");
  drive.Write("B.TXT", "b");
  // The target exists as B.TXT, and the other case must not hide that; otherwise a second file
  // would appear next to it.
  EXPECT_EQ(RenameFile("X:\\A.TXT", "X:\\b.txt"), AccessDenied);
  EXPECT_EQ(test::ReadFile(drive / "B.TXT"), "b");
  EXPECT_EQ(RenameFile("X:\\A.TXT", "X:\\C.TXT"), Ok);
  EXPECT_EQ(test::ReadFile(drive / "C.TXT"), "a");
  EXPECT_EQ(RenameFile("X:\\A.TXT", "X:\\D.TXT"), FileNotFound);
  // A change of spelling only is a rename of the file onto itself.
  EXPECT_EQ(RenameFile("X:\\C.TXT", "X:\\c.txt"), Ok);
  EXPECT_TRUE(OnDisk(drive / "c.txt"));
  // Holds only where the native file system is case-sensitive.
  EXPECT_FALSE(OnDisk(drive / "C.TXT"));
}

// A file copied from DOS may be spelt in any case: the replacement takes
// its place instead of lying beside it.
TEST(DosFiles, ReplaceTakesThePlaceOfTheFileInAnyCase) {
  MappedDrive drive;
  drive.Write("KAVELUSR/123.ctl", "old");
  drive.Write("KAVELUSR/123.N2", "new");
  EXPECT_EQ(ReplaceFile("X:\\KAVELUSR\\123.N2", "X:\\KAVELUSR\\123.CTL"), Ok);
  // The replaced file keeps its own spelling, 123.ctl, although the call named 123.CTL.
  EXPECT_EQ(test::ReadFile(drive / "KAVELUSR/123.ctl"), "new");
  std::vector<DirEntry> files;
  ASSERT_EQ(FindFiles("X:\\KAVELUSR\\*.*", files), Ok);
  // One entry shows both that 123.N2 is gone and that no 123.CTL was added.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Name, "123.ctl");
  // Without a file to replace it is a plain rename to the name as given.
  drive.Write("KAVELUSR/456.N2", "first");
  EXPECT_EQ(ReplaceFile("X:\\KAVELUSR\\456.N2", "X:\\KAVELUSR\\456.CTL"), Ok);
  EXPECT_EQ(test::ReadFile(drive / "KAVELUSR/456.CTL"), "first");
  // The call before has moved 456.N2 away, so the source is missing now.
  EXPECT_EQ(ReplaceFile("X:\\KAVELUSR\\456.N2", "X:\\KAVELUSR\\456.CTL"), FileNotFound);
}

TEST(DosFiles, WildcardsMatchNameAndExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README", true},         {"*.*", "0001.mes", true},
      {"*.MES", "0001.mes", true},     {"*.MES", "0001.MESX", false},
      {"*.MES", "MES", false},         {"NAME??.TXT", "NAME1.TXT", true},
      {"NAME??.TXT", "NAME12.TXT", true}, {"NAME??.TXT", "NAME123.TXT", false},
      {"?.CTL", "A.CTL", true},        {"?.CTL", "AB.CTL", false},
      {"USER.*", "user.idx", true},    {"USER.*", "USERS.IDX", false},
      {"*", "A.B", true},              {"A*.Z*", "ABC.ZIP", true},
      {"A*.Z*", "ABC.ARJ", false},     {"*.", "README", true},
      {"*.", "READ.ME", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DosFiles, FindFilesListsMatchesInNameOrder) {
  MappedDrive drive;
  drive.Write("GT/GTMSGS/0002.MES");
  drive.Write("GT/gtmsgs/0001.mes", "12345");
  drive.Write("GT/gtmsgs/NOTES.TXT");
  // A directory whose name fits *.MES, so that only its kind can keep it out of the first listing.
  std::filesystem::create_directories(drive / "GT/gtmsgs/SUB.MES");

  std::vector<DirEntry> found;
  // Two directories spelt differently: the look-up takes the exact one.
  ASSERT_EQ(FindFiles("X:\\GT\\gtmsgs\\*.MES", found), Ok);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Name, "0001.mes");
  EXPECT_EQ(found[0].Size, 5u);
  EXPECT_FALSE(found[0].IsDirectory);

  // The last argument lets directories into the result.
  ASSERT_EQ(FindFiles("X:\\GT\\gtmsgs\\*.*", found, true), Ok);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].Name, "0001.mes");
  EXPECT_EQ(found[1].Name, "NOTES.TXT");
  EXPECT_EQ(found[2].Name, "SUB.MES");
  EXPECT_TRUE(found[2].IsDirectory);

  // No match is still Ok, and the three entries from the search before are cleared; a missing
  // directory is an error instead.
  EXPECT_EQ(FindFiles("X:\\GT\\gtmsgs\\*.ZIP", found), Ok);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(FindFiles("X:\\NOSUCH\\*.*", found), PathNotFound);
  // The machine running the test might have this drive mapped.
  unsetenv("DOS_DRIVE_Q");
  EXPECT_EQ(FindFiles("Q:\\*.*", found), InvalidDrive);

  ASSERT_EQ(ChangeDir("X:\\GT\\GTMSGS"), Ok);
  // A pattern without drive or directory is looked up in the current directory, here the
  // upper-case one.
  ASSERT_EQ(FindFiles("*.MES", found), Ok);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Name, "0002.MES");
}

TEST(DosFiles, TimesAndSpace) {
  MappedDrive drive;
  drive.Write("F.DAT", "x");
  struct stat st;
  ASSERT_EQ(stat((drive / "F.DAT").c_str(), &st), 0);
  EXPECT_EQ(FileTime("x:\\f.dat"), st.st_mtime);
  EXPECT_EQ(FileTime("X:\\NONE.DAT"), 0);
  EXPECT_GT(FreeDiskSpace("X:\\"), 0u);
  // The file need not exist: the answer is for the drive it would be on.
  EXPECT_GT(FreeDiskSpace("X:\\NEW.DAT"), 0u);
  unsetenv("DOS_DRIVE_Q");
  EXPECT_EQ(FreeDiskSpace("Q:\\"), 0u);
}

TEST(DosStamp, PacksLocalTimeWithDateInHighWord) {
  tm local{};
  local.tm_year = 1994 - 1900;
  local.tm_mon = 6 - 1;
  local.tm_mday = 15;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 31;
  // Leaves it to mktime whether summer time applies on that date.
  local.tm_isdst = -1;
  time_t t = mktime(&local);
  uint32_t stamp = PackStamp(t);
  // Years count from 1980, so 1994 is stored as 14; with month 6 and day 15 the high word is
  // 0x1CCF.
  EXPECT_EQ(stamp >> 16, (14u << 9) | (6u << 5) | 15u);
  EXPECT_EQ(stamp & 0xFFFF, (13u << 11) | (45u << 5) | 15u);  // seconds halved
  // Second 31 is stored as 15 and comes back as 30, one second early. Packing that again loses
  // nothing more.
  EXPECT_EQ(UnpackStamp(stamp), t - 1);
  EXPECT_EQ(PackStamp(UnpackStamp(stamp)), stamp);
}

// Time 0 lies around the start of 1970, before the year field can count. The result has year 0,
// month 1 and day 1, which is 1 << 5 | 1 = 0x21 in the high word, and no time.
TEST(DosStamp, DatesBeforeDosBeginKeepItsFirstDay) {
  EXPECT_EQ(PackStamp(0), 0x00210000u);  // 1 January 1980, 00:00
}

}  // namespace
}  // namespace kavel::dos
