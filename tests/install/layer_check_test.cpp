// scripts/layer-check: the project's own tree holds to the layer stack, and
// the check names each kind of include that breaks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/install/install_fixture.h"

namespace kavel::test {
namespace {

const std::string LayerCheck = KAVEL_SOURCE_DIR "/scripts/layer-check";

ShellResult RunLayerCheck(const std::string& root, const std::string& environment = "") {
  return RunShell(environment + " python3 " + ShellQuoted(LayerCheck) + " " + ShellQuoted(root) + " 2>&1");
}

TEST(LayerCheck, TheProjectHolds) {
  ShellResult run = RunLayerCheck(KAVEL_SOURCE_DIR);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(Contains(run.out, "layer-check: the stack holds\n")) << run.out;
}

struct IncludeCase {
  std::string file;      // the source file, relative to the tree
  std::string includes;  // what it includes
  bool holds;
};

class LayerCheckCase : public testing::TestWithParam<IncludeCase> {};

// One file with one include in an otherwise empty tree: the shared check
// is left out, so only the project's rules speak.
TEST_P(LayerCheckCase, FindsTheIncludeThatBreaksTheStack) {
  const IncludeCase& c = GetParam();
  TempDir tree;
  WriteFile(tree / c.file, "#include <string>\n\n#include \"" + c.includes + "\"\n");
  ShellResult run = RunLayerCheck(tree.path(), "KAVEL_SHARED_LAYER_CHECK=");
  if (c.holds) {
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "layer-check: the stack holds\n");
  } else {
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(Contains(run.out, c.file + ":3: ")) << run.out;
    EXPECT_TRUE(Contains(run.out, " includes " + c.includes + "\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, "layer-check: 1 include(s) break the stack\n")) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Includes, LayerCheckCase,
    testing::Values(
        // Down the stack and within a folder.
        IncludeCase{"door/data/joins.cpp", "door/core/context.h", true},
        IncludeCase{"door/data/joins.cpp", "door/data/joins.h", true},
        IncludeCase{"door/startup/main_menu.cpp", "door/menus/user_list.h", true},
        IncludeCase{"door/startup/main_menu.cpp", "door/download/packet_sender.h", true},
        IncludeCase{"door/upload/netmail.cpp", "door/external/program_runner.h", true},
        // Back up the stack.
        IncludeCase{"door/data/joins.cpp", "door/terminal/output.h", false},
        IncludeCase{"platform/dos_files.cpp", "door/records/bytes.h", false},
        IncludeCase{"door/external/program_runner.cpp", "door/upload/rep_receive.h", false},
        IncludeCase{"door/download/mail_scan.cpp", "door/startup/log_off.h", false},
        // The features on one floor: only the download uses the upload.
        IncludeCase{"door/download/packet_sender.cpp", "door/upload/rep_receive.h", true},
        IncludeCase{"door/download/packet_sender.cpp", "door/menus/user_list.h", false},
        IncludeCase{"door/upload/netmail.cpp", "door/menus/user_list.h", false},
        IncludeCase{"door/upload/netmail.cpp", "door/download/packet_sender.h", false},
        IncludeCase{"door/menus/user_list.cpp", "door/upload/netmail.h", false},
        IncludeCase{"door/menus/user_list.cpp", "door/download/mail_scan.h", false},
        // The trees beside the door.
        IncludeCase{"standins/arj.cpp", "platform/little_endian.h", true},
        IncludeCase{"standins/arj.cpp", "standins/common.h", true},
        IncludeCase{"standins/arj.cpp", "door/records/bytes.h", false},
        IncludeCase{"tools/kvuser/user_list.cpp", "door/records/bytes.h", true},
        IncludeCase{"tools/kvuser/user_list.cpp", "tools/gtuser1/gtuser1.h", true},
        IncludeCase{"tools/kvuser/user_list.cpp", "door/core/context.h", false},
        IncludeCase{"fixtures/lib/records.cpp", "door/records/bytes.h", true},
        IncludeCase{"fixtures/lib/records.cpp", "door/data/joins.h", false},
        IncludeCase{"door/data/joins.cpp", "standins/common.h", false}));

}  // namespace
}  // namespace kavel::test
