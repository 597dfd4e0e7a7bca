/*
 * Checks the activity log's file names, headers and line layout in the door's own format and in
 * the host's, and the date and time formatting those lines share. The log tests fix the clock, let
 * ClockTick refresh the clock strings, write through WriteLog and compare the whole file byte for
 * byte. Failure cases check that the log stays closed and that a message appears on the local
 * screen instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/terminal/activity_log.h"
#include "door/terminal/clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_fixture.h"

namespace kavel::test {
namespace {

class ActivityLogTest : public TerminalTest {
 protected:
  // Node 2 gives the file name KAVEL2.LOG, and date order 1 puts the day first, so 21 December is
  // written 21-12.
  ActivityLogTest() {
    ctx.session.Opt.LogEnabled = true;
    ctx.session.Host.LogDir = dir.path();  // a native directory
    ctx.session.Host.NodeNumber = 2;
    ctx.session.Country.DateOrder = 1;
  }
  // This body runs before the member `dir` is destroyed, so the log is closed while its directory
  // is still there.
  ~ActivityLogTest() override { CloseLog(ctx); }

  std::string DoorLog() { return ReadFile(dir / "KAVEL2.LOG"); }

  TempDir dir;
};

TEST_F(ActivityLogTest, NewDoorLogStartsWithHeaderAndBlankLine) {
  ClockTick(ctx);
  WriteLog(ctx, "S)elect");
  WriteLog(ctx, "second");
  EXPECT_EQ(DoorLog(),
            "\r\nLOG STARTED: 21-12-96\r\n"
            "\r\n"
            "21-12 14:05  S)elect\r\n"
            "21-12 14:05  second\r\n");
}

TEST_F(ActivityLogTest, EachRunOfTheDoorStartsWithABlankLine) {
  // A log that already exists gets no header, just one blank line ahead of the run's first entry.
  WriteFile(dir / "KAVEL2.LOG", "earlier\r\n");
  ClockTick(ctx);
  WriteLog(ctx, "first");
  CloseLog(ctx);  // as around an external program: no new blank line
  WriteLog(ctx, "after");
  EXPECT_EQ(DoorLog(), "earlier\r\n\r\n21-12 14:05  first\r\n21-12 14:05  after\r\n");
}

TEST_F(ActivityLogTest, HostFormatLinesAndHeader) {
  // The host format keeps month before day, although the fixture's country setting asks for day
  // first.
  ctx.session.Opt.HostLogFormat = true;
  ClockTick(ctx);
  WriteLog(ctx, "S)elect");
  EXPECT_EQ(ReadFile(dir / "GT.LOG"),
            "\r\nLOG STARTED: 12-21-96\r\n\r\n"
            "12-21 14:05   ; S)elect\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "KAVEL2.LOG"));
}

TEST_F(ActivityLogTest, HostFormatWritesHourZeroAs24) {
  ctx.session.Opt.HostLogFormat = true;
  // The file exists, though empty, so the host format adds neither header nor blank line and the
  // entry stands alone.
  WriteFile(dir / "GT.LOG", "");
  clock.now = DateTime{1996, 1, 5, 0, 15, 0};
  ClockTick(ctx);
  WriteLog(ctx, "late");
  EXPECT_EQ(ReadFile(dir / "GT.LOG"), " 1-05 24:15   ; late\r\n");
}

TEST_F(ActivityLogTest, DoorFormatFollowsTheCountryDateOrder) {
  // Order 0 puts the month first, '/' separates the date and '.' the time, so 9:07 on 5 January
  // becomes " 1/05  9.07".
  ctx.session.Country = CountryInfo{0, '/', '.'};
  clock.now = DateTime{1996, 1, 5, 9, 7, 0};
  ClockTick(ctx);
  WriteLog(ctx, "x");
  EXPECT_EQ(DoorLog(), "\r\nLOG STARTED:  1/05/96\r\n\r\n 1/05  9.07  x\r\n");
}

TEST_F(ActivityLogTest, WithLoggingOffNothingIsWritten) {
  ctx.session.Opt.LogEnabled = false;
  WriteLog(ctx, "nothing");
  EXPECT_FALSE(LogIsOpen(ctx));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ActivityLogTest, UnwritableLogIsReportedLocallyAndTheDoorGoesOn) {
  // This directory is never created, so the log cannot be opened.
  ctx.session.Host.LogDir = dir / "missing";
  WriteLog(ctx, "lost");
  EXPECT_EQ(Row(0).substr(0, 35), "Unable to log error message to disk");
  EXPECT_FALSE(LogIsOpen(ctx));
}

// Cut to DOS's 79 characters, the name would be another file's: a file
// named after part of the directory, beside it.
TEST_F(ActivityLogTest, ALogNameTooLongForDosIsNotCutIntoAnotherFile) {
  // The 70 letters, a separator and the ten characters of KAVEL2.LOG make 81 even before the
  // temporary directory's own path is counted.
  const std::string longDir = dir / std::string(70, 'L');
  std::filesystem::create_directory(longDir);
  ctx.session.Host.LogDir = longDir;
  ASSERT_GT(LogFileName(ctx).size(), 79u);
  WriteLog(ctx, "lost");
  EXPECT_EQ(Row(0).substr(0, 35), "Unable to log error message to disk");
  EXPECT_FALSE(LogIsOpen(ctx));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().string());
  EXPECT_EQ(names, std::vector<std::string>{longDir});
  EXPECT_TRUE(std::filesystem::is_empty(longDir));
}

TEST_F(ActivityLogTest, LogNames) {
  ctx.session.Host.LogDir = "C:\\GT";
  EXPECT_EQ(LogFileName(ctx), "C:\\GT\\KAVEL2.LOG");
  // Node 0 leaves the number out of the name, and the host format's GT.LOG carries none.
  ctx.session.Host.NodeNumber = 0;
  EXPECT_EQ(LogFileName(ctx), "C:\\GT\\KAVEL.LOG");
  ctx.session.Opt.HostLogFormat = true;
  EXPECT_EQ(LogFileName(ctx), "C:\\GT\\GT.LOG");
}

struct DateCase {
  int order;
  bool fullYear;
  DateTime when;
  const char* date;
};

TEST_F(TerminalTest, FormatDateByCountryOrder) {
  // Order 0 is month first, 1 day first and 2 year first with a zero-padded month; 7 comes out
  // like 1. A leading day or month below ten is padded with a space.
  const DateCase cases[] = {
      {1, false, {1996, 1, 5, 0, 0, 0}, " 5-01-96"},
      {1, true, {1996, 12, 21, 0, 0, 0}, "21-12-1996"},
      {0, false, {1996, 1, 5, 0, 0, 0}, " 1-05-96"},
      {2, false, {2003, 1, 5, 0, 0, 0}, "03-01-05"},
      {2, true, {2003, 11, 25, 0, 0, 0}, "2003-11-25"},
      {7, false, {2000, 3, 9, 0, 0, 0}, " 9-03-00"},
  };
  for (const auto& c : cases) {
    ctx.session.Country.DateOrder = c.order;
    EXPECT_EQ(FormatDate(ctx, PackDateTime(c.when), c.fullYear), c.date) << c.date;
  }
}

TEST_F(TerminalTest, FormatTimeAndPacking) {
  DateTime dt{1996, 12, 21, 9, 5, 38};
  // The packed form is the DOS one: years since 1980 in the top seven bits (1996 gives 16), then
  // month, day, hour, minute and seconds halved. Second 38 is stored as 19 and comes back whole
  // because it is even.
  uint32_t packed = PackDateTime(dt);
  EXPECT_EQ(packed >> 25, 16u);
  EXPECT_EQ((packed >> 21) & 0x0F, 12u);
  EXPECT_EQ((packed >> 16) & 0x1F, 21u);
  EXPECT_EQ(packed & 0x1F, 19u);  // seconds / 2
  EXPECT_EQ(FormatTime(ctx, packed, false), " 9:05");
  EXPECT_EQ(FormatTime(ctx, packed, true), " 9:05:38");
  EXPECT_EQ(FormatTime(ctx, PackDateTime({1996, 1, 1, 23, 59, 0}), false), "23:59");
}

}  // namespace
}  // namespace kavel::test
