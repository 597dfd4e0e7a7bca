// The download-time estimate shown before each file and the checks of the
// caller's minutes and daily allowance.
#include <gtest/gtest.h>

#include <string>

#include "door/core/terminal_state.h"
#include "door/external/transfer_programs.h"
#include "tests/support/quiet_context.h"

namespace kavel {
namespace {

TEST(Estimate, RateTimeAndShownMinutes) {
  struct Case {
    uint64_t size;
    uint32_t bps;
    uint32_t seconds;
    const char* shown;
  } cases[] = {
      {90000, 14400, 69, "1.2"},  // R = 1296
      {59 * 1296, 14400, 59, "1.0"},
      {0, 14400, 0, "0.0"},
      {2 * 1296, 14400, 2, "0.0"},
      {3 * 1296, 14400, 3, "0.1"},
      {57 * 1296, 14400, 57, "1.0"},   // tenths 10 become the next minute
      {120 * 1296, 14400, 120, "2.0"},
      {1000, 5, 0, "0.0"},  // no rate at all: nothing to estimate
  };
  for (const Case& c : cases) {
    uint32_t t = EstimateSeconds(c.size, c.bps);
    EXPECT_EQ(t, c.seconds) << c.size << " at " << c.bps;
    EXPECT_EQ(EstimateMinutesText(t), c.shown) << t;
  }
  EXPECT_EQ(TransferRate(14400), 1296u);
  EXPECT_EQ(TransferRate(115200), 10368u);
  EXPECT_EQ(EstimateMinutesText(3599), "60.0");
}

struct Checks : ::testing::Test {
  test::QuietContext q;
  Context& ctx = q.ctx;
  TransferTotals totals;
  Checks() {
    ctx.session.ConnectSpeed = 14400;
    ctx.control.Protocol = 'Z';
    MinutesLeft(30);
  }
  // The clock stands at 12:00 plus what is used up; the caller logged on at noon.
  void MinutesLeft(int left) {
    int used = left < 0 ? -left : 0;
    ctx.session.LogonMinute = 12 * 60;
    ctx.session.TimeLimit = static_cast<uint16_t>(left < 0 ? 0 : left);
    ctx.terminal.ReadClock = [used] { return DateTime{2026, 12, 22, 12, static_cast<uint16_t>(used), 0}; };
    ctx.terminal.LastClockMinute = 0xFFFF;
  }
};

TEST_F(Checks, ShowsTheEstimateOfTheFile) {
  ASSERT_EQ(CheckDownload(ctx, totals, "C:\\KAVEL1.WRK\\NONAME.QWK", 90000, true, false),
            DownloadCheck::Accepted);
  EXPECT_TRUE(q.Said("Download time: 1.2 minutes")) << q.shown;
  EXPECT_TRUE(q.Said("    File size: 90000 bytes (704 blocks)")) << q.shown;
  EXPECT_TRUE(q.Said("     Protocol: Z-Modem")) << q.shown;
  EXPECT_TRUE(q.Said("File selected: NONAME.QWK")) << q.shown;
  EXPECT_EQ(totals.Minutes, 1u);
  EXPECT_EQ(totals.PacketBytes, 90000u);
  EXPECT_EQ(totals.Files, 1u);
  EXPECT_EQ(totals.CountedBytes, 0u);  // the packet never counts against the allowance
}

TEST_F(Checks, NoMinutesLeftRefusesEvenAnEmptyPacket) {
  for (int left : {0, -3}) {
    MinutesLeft(left);
    TransferTotals t;
    EXPECT_EQ(CheckDownload(ctx, t, "NONAME.QWK", 100, true, false), DownloadCheck::NoTime) << left;
    EXPECT_EQ(t.Files, 0u);
  }
  EXPECT_TRUE(q.Said("SORRY: There is insufficient time for the download"));
}

TEST_F(Checks, MinutesAddUpOverTheFilesOfOneTransfer) {
  MinutesLeft(3);
  const uint64_t ninetySeconds = 90 * 1296;  // counted as 2 minutes
  EXPECT_EQ(CheckDownload(ctx, totals, "NONAME.QWK", ninetySeconds, true, false), DownloadCheck::Accepted);
  EXPECT_EQ(totals.Minutes, 2u);
  // 2 + 2 > 3: refused, and its minutes are not kept
  EXPECT_EQ(CheckDownload(ctx, totals, "C:\\FILES\\BIG.ZIP", ninetySeconds, false, true), DownloadCheck::NoTime);
  EXPECT_EQ(totals.Minutes, 2u);
  // a file of 20 seconds rounds to 0 minutes and fits
  EXPECT_EQ(CheckDownload(ctx, totals, "C:\\FILES\\SMALL.ZIP", 20 * 1296, false, true), DownloadCheck::Accepted);
  EXPECT_EQ(totals.Files, 2u);
  EXPECT_EQ(totals.TaggedBytes, 20u * 1296);
}

TEST_F(Checks, DailyAllowance) {
  ctx.board.DownloadAllowanceK = 100;  // 102400 bytes left today
  // the packet does not count, but is checked
  EXPECT_EQ(CheckDownload(ctx, totals, "NONAME.QWK", 102401, true, false), DownloadCheck::OverAllowance);
  EXPECT_TRUE(q.Said("SORRY: You have reached your download limit for today"));
  EXPECT_EQ(CheckDownload(ctx, totals, "NONAME.QWK", 60000, true, false), DownloadCheck::Accepted);
  EXPECT_EQ(CheckDownload(ctx, totals, "A.ZIP", 60000, false, true), DownloadCheck::Accepted);
  EXPECT_EQ(totals.CountedBytes, 60000u);
  // exactly the rest of the allowance still fits; one byte more does not
  EXPECT_EQ(CheckDownload(ctx, totals, "B.ZIP", 42401, false, true), DownloadCheck::OverAllowance);
  EXPECT_EQ(CheckDownload(ctx, totals, "B.ZIP", 42400, false, true), DownloadCheck::Accepted);
  EXPECT_EQ(totals.CountedFiles, 2u);
  // a free file is checked too, but is not counted
  EXPECT_EQ(CheckDownload(ctx, totals, "FREE.ZIP", 1, false, false), DownloadCheck::OverAllowance);
  ctx.board.DownloadAllowanceK = 65535;  // no limit
  EXPECT_EQ(CheckDownload(ctx, totals, "FREE.ZIP", 500000, false, false), DownloadCheck::Accepted);
  EXPECT_EQ(totals.CountedFiles, 2u);
  EXPECT_EQ(totals.Files, 4u);
}

TEST_F(Checks, MinutesOfAFileRefusedByTheAllowanceStayAdded) {
  ctx.board.DownloadAllowanceK = 1;
  EXPECT_EQ(CheckDownload(ctx, totals, "A.ZIP", 60 * 1296, false, true), DownloadCheck::OverAllowance);
  EXPECT_EQ(totals.Minutes, 1u);
  EXPECT_EQ(totals.Files, 0u);
}

}  // namespace
}  // namespace kavel
