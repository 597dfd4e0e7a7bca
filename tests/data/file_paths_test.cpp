/*
 * Checks the order in which FindHostFile searches for a name on the mapped drive X: the current
 * directory, then HostDir, then Host.TextDir, giving an empty string when none of them has it.
 */
#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/data/file_paths.h"
#include "platform/dos.h"
#include "tests/support/door_context.h"
#include "tests/support/mapped_drive.h"

namespace kavel {
namespace {

TEST(FindHostFile, CurrentDirectoryThenHostThenText) {
  test::MappedDrive drive;
  drive.Write("WORK/ONLYHERE.BBS");
  drive.Write("WORK/BOTH.BBS");
  drive.Write("GT/both.bbs");
  drive.Write("GT/HOST.BBS");
  // HOST.BBS is in both GT and TEXT, so the lookup below shows that HostDir wins over TextDir.
  drive.Write("GT/TEXT/host.bbs");
  drive.Write("GT/TEXT/TEXT.BBS");
  kavel::test::DoorContext ctx;
  ctx.session.HostDir = "X:\\GT";
  ctx.session.Host.TextDir = "X:\\GT\\TEXT\\";
  ASSERT_EQ(dos::ChangeDir("X:\\WORK"), dos::Ok);
  EXPECT_EQ(FindHostFile(ctx, "ONLYHERE.BBS"), "X:\\WORK\\ONLYHERE.BBS");
  EXPECT_EQ(FindHostFile(ctx, "BOTH.BBS"), "X:\\WORK\\BOTH.BBS");
  EXPECT_EQ(FindHostFile(ctx, "HOST.BBS"), "X:\\GT\\HOST.BBS");
  EXPECT_EQ(FindHostFile(ctx, "TEXT.BBS"), "X:\\GT\\TEXT\\TEXT.BBS");
  EXPECT_EQ(FindHostFile(ctx, "NONE.BBS"), "");
  // A native directory gives a native result, joined with a forward slash.
  ctx.session.HostDir = drive / "GT";  // a native GTPATH
  EXPECT_EQ(FindHostFile(ctx, "HOST.BBS"), drive / "GT/HOST.BBS");
}

}  // namespace
}  // namespace kavel
