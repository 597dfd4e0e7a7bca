// A directory named as a file is refused with 5 (access denied) in every
// mode, as DOS refuses it, and nothing is left open.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/quiet_context.h"

namespace kavel {
namespace {

TEST(OpenDirectory, RefusedInEveryMode) {
  test::MappedDrive drive;
  test::QuietContext door;
  std::filesystem::create_directories(drive / "GT/Sub");
  for (TextMode mode : {TextRead, TextCreate, TextAppend}) {
    TextFile file;
    EXPECT_EQ(OpenText(door.ctx, file, "X:\\GT\\SUB", mode), dos::AccessDenied) << "text mode " << int(mode);
    EXPECT_FALSE(file.IsOpen());
  }
  for (DataMode mode : {OpenExisting, CreateNew, OpenOrCreate}) {
    DataFile file;
    EXPECT_EQ(OpenData(door.ctx, file, 16, "X:\\GT\\SUB", KindPath, mode), dos::AccessDenied)
        << "data mode " << int(mode);
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_TRUE(std::filesystem::is_directory(drive / "GT/Sub"));
}

}  // namespace
}  // namespace kavel
