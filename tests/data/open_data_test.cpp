/*
 * Checks how a file kind and its argument become a DOS path, what each opening mode does with
 * existing and missing files, and how fixed-size records are read, written and cut off. Each test
 * hands the door DOS paths on a mapped drive and then checks the outcome through native paths on
 * the same drive. OpenData returns a DOS error code, while OpenDataOrFail turns a failure into an
 * exception, so a test uses whichever shows the outcome it needs.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/quiet_context.h"

namespace kavel {
namespace {

class OpenDataTest : public ::testing::Test {
 protected:
  // DataDir is the root for kinds called with an empty argument, and UserStamp becomes the file
  // name in KAVELUSR\12345.CTL.
  void SetUp() override {
    ctx.session.Host.DataDir = "X:\\GT";
    ctx.hostUser.UserStamp = 12345;
  }
  test::MappedDrive drive;
  test::QuietContext door;
  // A reference into door, so door has to be declared before it.
  Context& ctx = door.ctx;
};

TEST_F(OpenDataTest, KindsBuildTheHostsPaths) {
  const std::tuple<FileKind, const char*, const char*> cases[] = {
      {KindUserCtl, "", "X:\\GT\\USER.CTL"},
      {KindMessageCtl, "X:\\MSG\\1", "X:\\MSG\\1\\MESSAGE.CTL"},
      {KindUserMsgCtl, "X:\\MSG\\1", "X:\\MSG\\1\\USER_MSG.CTL"},
      {KindUserMsgIdx, "X:\\MSG\\1", "X:\\MSG\\1\\USER_MSG.IDX"},
      {KindUserIdx, "", "X:\\GT\\USER.IDX"},
      {KindUserSettings, "", "X:\\GT\\KAVELUSR\\12345.CTL"},
      {KindControl, "", "X:\\GT\\KAVEL.CTL"},
      {KindJoins, "SYSOP", "X:\\GT\\JOINS\\SYSOP.CTL"},
      {KindPidFile, "", "X:\\GT\\PID_FILE.BBS"},
      {KindPath, "X:\\ANY\\FILE.DAT", "X:\\ANY\\FILE.DAT"},
      {static_cast<FileKind>(7), "X:\\OTHER.DAT", "X:\\OTHER.DAT"},  // no such kind: the path itself
  };
  for (auto [kind, arg, path] : cases) EXPECT_EQ(DataFilePath(ctx, arg, kind), path) << int(kind);

  // The directory alone is 3 + 80 = 83 characters; the built path is cut at 79, so MESSAGE.CTL
  // drops off entirely.
  std::string longDir = "X:\\" + std::string(80, 'D');
  EXPECT_EQ(DataFilePath(ctx, longDir, KindMessageCtl), longDir.substr(0, 79));
  // A native path of 100 characters comes back whole: the cut at 79 does not apply to it.
  std::string longNative = "/" + std::string(90, 'n') + "/FILE.DAT";
  EXPECT_EQ(DataFilePath(ctx, longNative, KindPath), longNative);
  // The explicit length of 16 keeps the NUL and JUNK in the string; without it the constructor
  // would stop at the NUL itself.
  std::string withNul("X:\\GT\\A.DAT\0JUNK", 16);
  EXPECT_EQ(DataFilePath(ctx, withNul, KindPath), "X:\\GT\\A.DAT");
}

TEST_F(OpenDataTest, MissingFileInPlainOpenIsReturnedAndLeavesNothingOpen) {
  // Makes the directory MSG/1 exist, so that a missing file there is told apart from a missing
  // directory.
  drive.Write("MSG/1/message.ctl");
  DataFile file;
  EXPECT_EQ(OpenData(ctx, file, 16, "X:\\MSG\\1", KindUserMsgCtl, OpenExisting), dos::FileNotFound);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Locked);
  EXPECT_EQ(OpenData(ctx, file, 16, "X:\\MSG\\9", KindUserMsgCtl, OpenExisting), dos::PathNotFound);
  EXPECT_EQ(OpenData(ctx, file, 16, "Q:\\MSG", KindUserMsgCtl, OpenExisting), dos::InvalidDrive);
  EXPECT_EQ(OpenData(ctx, file, 16, "X:\\MSG\\1", KindPath, OpenExisting), dos::AccessDenied);  // a directory
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(OpenDataTest, FatalFlagEndsTheRunWithTheIoErrorWords) {
  DataFile file;
  // Nothing has created GT on the drive, so the error is 3, path not found, rather than 2.
  EXPECT_THROW(test::AsDoorCall(ctx, [&] { OpenDataOrFail(ctx, file, 176, "", KindUserCtl, OpenExisting); }), DoorExit);
  EXPECT_TRUE(door.Said("Fatal Error: I/O error [3] on file [X:\\GT\\USER.CTL]")) << door.shown;
}

TEST_F(OpenDataTest, ModesCreateReplaceAndKeep) {
  drive.Write("gt/Kavel.Ctl", "OLD!");
  DataFile file;
  // Open-or-create finds the file whatever its case and keeps it.
  OpenDataOrFail(ctx, file, 4, "", KindControl, OpenOrCreate);
  EXPECT_EQ(file.RecordCount(), 1u);
  CloseData(ctx, file);
  EXPECT_EQ(test::ReadFile(drive / "gt/Kavel.Ctl"), "OLD!");

  // Create replaces it.
  OpenDataOrFail(ctx, file, 4, "", KindControl, CreateNew);
  EXPECT_EQ(file.Size(), 0u);
  EXPECT_EQ(file.AppendRecord("NEW1"), dos::Ok);
  CloseData(ctx, file);
  // Replacing the file keeps the spelling Kavel.Ctl it already had on disk.
  EXPECT_EQ(test::ReadFile(drive / "gt/Kavel.Ctl"), "NEW1");

  // Open-or-create of a missing file creates it, spelt as the door spells it.
  OpenDataOrFail(ctx, file, 8, "", KindUserIdx, OpenOrCreate);
  EXPECT_EQ(file.Size(), 0u);
  CloseData(ctx, file);
  EXPECT_EQ(test::ReadFile(drive / "gt/USER.IDX"), "");
}

TEST_F(OpenDataTest, PathBeforeAnEmbeddedNulIsOpened) {
  drive.Write("GT/A.DAT", "abcd");
  DataFile file;
  std::string path("X:\\GT\\A.DAT\0X:\\GT\\B.DAT", 23);
  OpenDataOrFail(ctx, file, 4, path, KindPath, OpenExisting);
  EXPECT_EQ(file.Path, "X:\\GT\\A.DAT");
  char rec[4];
  EXPECT_EQ(file.ReadRecord(0, rec), dos::Ok);
  EXPECT_EQ(std::string(rec, 4), "abcd");
  CloseData(ctx, file);
}

TEST_F(OpenDataTest, RecordsReadWriteAndAppend) {
  DataFile file;
  OpenDataOrFail(ctx, file, 4, "X:\\R.DAT", KindPath, CreateNew);
  EXPECT_EQ(file.AppendRecord("AAAA"), dos::Ok);
  EXPECT_EQ(file.AppendRecord("BBBB"), dos::Ok);
  EXPECT_EQ(file.WriteRecord(0, "CCCC"), dos::Ok);
  // Offset 8 is just past two records of 4 bytes. The file is now 10 bytes long, and 10 / 4 counts
  // as 2 whole records.
  EXPECT_EQ(file.WriteAt(8, "DD", 2), dos::Ok);  // a torn record at the end
  EXPECT_EQ(file.RecordCount(), 2u);
  char rec[4];
  EXPECT_EQ(file.ReadRecord(1, rec), dos::Ok);
  EXPECT_EQ(std::string(rec, 4), "BBBB");
  EXPECT_EQ(file.ReadRecord(2, rec), dos::ReadFault);  // short read
  // Starts at a value the read cannot give, so the check of 2 proves that ReadAt set it.
  size_t got = 99;
  EXPECT_EQ(file.ReadAt(8, rec, 4, &got), dos::Ok);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(file.AppendRecord("EEEE"), dos::Ok);  // overwrites the torn tail
  // Truncate takes bytes, not records: 4 bytes leave one record.
  EXPECT_EQ(file.Truncate(4), dos::Ok);
  EXPECT_EQ(file.RecordCount(), 1u);
  CloseData(ctx, file);
  EXPECT_EQ(test::ReadFile(drive / "R.DAT"), "CCCC");
  EXPECT_EQ(file.ReadRecord(0, rec), dos::InvalidHandle);  // closed
}

TEST_F(OpenDataTest, LockFailDuringAnotherFatalErrorLeavesNothingOpen) {
  drive.Write("GT/KAVEL.CTL", "x");
  ctx.terminal.FatalInProgress = true;  // the nested error ends only the open
  int fd = open((drive / "GT/KAVEL.CTL").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Zeroed start and length cover the whole file, and open file description locks require a zero
  // l_pid.
  flock range{};
  range.l_type = F_WRLCK;
  // This lock belongs to the open file description, so it conflicts with the door's own open even
  // within one process; a plain F_SETLK lock would not.
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &range), 0);
  DataFile file;
  EXPECT_THROW(OpenDataOrFail(ctx, file, 96, "", KindControl, CreateNew), NestedFatalError);
  EXPECT_FALSE(file.IsOpen());
  close(fd);
}

}  // namespace
}  // namespace kavel
