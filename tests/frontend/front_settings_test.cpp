// kvcall.conf as the sysop writes it, and the drop file the front end
// hands the door, read back by the door's own reader.
#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/data/front_settings.h"
#include "door/frontend/hand_off.h"
#include "door/startup/drop_file.h"
#include "tests/support/temp_dir.h"

namespace kavel {
namespace {

using test::TempDir;
using test::WriteFile;

// The sample mixes lower-case paths, a trailing comment and paired values, so the checks below
// cover how values are normalised as well as that they are found.
TEST(FrontSettingsTest, ReadsTheBoardTheNodesAndTheLimits) {
  TempDir tmp;
  WriteFile(tmp / "kvcall.conf",
            "# KAVEL's front end\n"
            "DOS_DRIVE_C=/srv/bbs/c\nPATH=/usr/lib/kavel:/usr/bin\n"
            "DOOR=/usr/bin/kavel\nOPTIONS=Z\nWORK_DRIVE=d:\n"
            "NODE=C:\\GT\\NODE1   # the first\nNODE=c:\\gt\\node2\n"
            "TRIES=2\nNAME_LOCKOUT=4/30\nFIRST_LOGON_SETS_PASSWORD=yes\nTIME_LIMIT=45\nTIME_LIMIT_A=240\n");
  FrontSettings s;
  std::vector<SettingsProblem> problems;
  ASSERT_TRUE(ReadFrontSettings(tmp / "kvcall.conf", s, problems));
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front().Text;
  EXPECT_EQ(s.Environment.size(), 2u);
  EXPECT_EQ(s.Options, "Z");
  EXPECT_EQ(s.WorkDrive, "D:");
  // Paths come back in upper case and in file order, and the "# the first" after the first node is
  // dropped along with the blanks before it.
  EXPECT_EQ(s.Nodes, (std::vector<std::string>{"C:\\GT\\NODE1", "C:\\GT\\NODE2"}));
  EXPECT_EQ(s.Tries, 2u);
  EXPECT_EQ(s.NameLockout.Failures, 4u);
  EXPECT_EQ(s.NameLockout.Minutes, 30u);
  EXPECT_EQ(s.AddressLockout.Failures, 10u);  // the default stays
  EXPECT_TRUE(s.FirstLogonSetsPassword);
  EXPECT_FALSE(s.KeyLogons);
  // Class B has no line of its own and falls back to TIME_LIMIT, 45; class A has 240, and the
  // lower-case letter finds it too.
  EXPECT_EQ(TimeLimitOf(s, 'B'), 45u);
  EXPECT_EQ(TimeLimitOf(s, 'a'), 240u);
}

TEST(FrontSettingsTest, EachUnusableLineIsNamedWithWhatIsUsedInstead) {
  TempDir tmp;
  WriteFile(tmp / "kvcall.conf",
            "TRIES=9\n"                // 1
            "NAME_LOCKOUT=five\n"      // 2
            "NODE=/srv/bbs/c/GT\n"     // 3
            "WORK_DRIVE=D\n"           // 4
            "SHELL=/bin/sh\n"          // 5
            "just words\n"             // 6
            "LOGON_TIMEOUT=60\n");
  FrontSettings s;
  std::vector<SettingsProblem> problems;
  // Unusable lines do not fail the read: the result stays true and each is reported in problems.
  ASSERT_TRUE(ReadFrontSettings(tmp / "kvcall.conf", s, problems));
  // Six bad lines give six problems in file order. The rejected NODE and WORK_DRIVE values leave
  // neither set, which adds two more at the end; LOGON_TIMEOUT=60 is accepted. The assert also
  // guards the indexing below.
  ASSERT_EQ(problems.size(), 8u);
  EXPECT_EQ(problems[0].Line, 1);
  EXPECT_NE(problems[0].Text.find("using 3 (1 to 3)"), std::string::npos);
  EXPECT_NE(problems[1].Text.find("using 5/15"), std::string::npos);
  EXPECT_NE(problems[2].Text.find("DOS form"), std::string::npos);
  EXPECT_NE(problems[3].Text.find("a drive such as D:"), std::string::npos);
  EXPECT_EQ(problems[4].Text, "unknown setting SHELL: ignored");
  EXPECT_EQ(problems[5].Line, 6);
  EXPECT_NE(problems[6].Text.find("no NODE line"), std::string::npos);
  EXPECT_NE(problems[7].Text.find("no WORK_DRIVE line"), std::string::npos);
  EXPECT_EQ(s.Tries, 3u);

  // problems still holds the eight entries from above, so only the return value is checked here.
  FrontSettings none;
  EXPECT_FALSE(ReadFrontSettings(tmp / "missing.conf", none, problems));
}

TEST(DropFileTest, TheDoorReadsWhatTheFrontEndWrites) {
  TempDir tmp;
  // Maps C: to the temporary directory, so that C:\GT below is the GT directory made by the next
  // line.
  setenv("DOS_DRIVE_C", tmp.path().c_str(), 1);
  WriteFile(tmp / "GT/.keep", "");
  struct Case {
    DropFileValues v;
    const char* Name;
  };
  // The last value is the logon time in minutes since midnight: 9 * 60 + 5 is 545 for 09:05, and
  // 1439 is the last minute of a day. The second case writes over the first one's drop file.
  for (const Case& c : {Case{{"John Doe", "FAFR", "115200", true, 45, 9 * 60 + 5}, "John Doe"},
                        Case{{"Sysop", "", "38400", false, 90, 23 * 60 + 59}, "Sysop"}}) {
    std::string why;
    ASSERT_TRUE(WriteDropFile("C:\\GT", c.v, why)) << why;
    Context ctx;
    // The reader looks for the drop file in HostDir, so this must name the directory just written
    // to.
    ctx.session.HostDir = "C:\\GT";
    const LaunchCaller caller = ReadDropFile(ctx);
    EXPECT_EQ(caller.Name, c.Name);
    // A caller without authorities is read back as "-", not as an empty string.
    EXPECT_EQ(caller.Authorities, c.v.Authorities.empty() ? "-" : c.v.Authorities);
    EXPECT_FALSE(caller.Local);
    EXPECT_EQ(caller.ConnectSpeed, std::stoul(c.v.Speed));
    EXPECT_EQ(caller.HasAnsi, c.v.Ansi);
    EXPECT_EQ(caller.TimeLimit, c.v.Minutes);
    EXPECT_EQ(caller.LogonMinute, c.v.LogonMinute);
  }
  RemoveDropFile("C:\\GT");
  EXPECT_FALSE(test::Exists(tmp / "GT/GTUSER.BBS"));
}

}  // namespace
}  // namespace kavel
