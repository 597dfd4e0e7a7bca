// The new-files list and the bulletins a packet carries, from GTDIR.BBS,
// file lists, UPLOADS.BBS, a host NEWFILES.DAT and bulletin directories.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/download/bulletin_scan.h"
#include "door/download/new_files_scan.h"
#include "tests/download/download_board.h"

namespace kavel::test {
namespace {

using fixture::Date;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Builds an area entry with just the fields these tests vary; the size stays at the fixture's
// default, which the lists show as 1024.
fixture::AreaFile File(std::string name, Date uploaded, std::string description = "A file") {
  fixture::AreaFile f;
  f.Name = std::move(name);
  f.Uploaded = uploaded;
  f.Description = std::move(description);
  return f;
}

// The caller's last download lies between these two dates, so a file with the first is new and one
// with the second is not.
const Date NewDate{1996, 4, 1};
const Date Old{1995, 6, 1};

TEST(NewFilesScan, NewFilesOfADirectoryArea) {
  DownloadBoard b;
  auto& area = b.board.AddFileArea("Uploads", "C:\\GT\\FILES");  // no trailing "\"
  area.Files.push_back(File("NEW.ZIP", NewDate, "New stuff"));
  area.Files.back().More = {"second line"};
  area.Files.push_back(File("OLD.ZIP", Old));
  area.Files.push_back(File("GONE.ZIP", NewDate));
  // Listed with a new date but absent from the disk, so it must be neither listed nor counted.
  area.Files.back().OnDisk = false;
  b.Ready();

  EXPECT_EQ(NewFilesScan(b.ctx), 1u);
  // The continuation line is moved to column 31 and belongs to the file above it, so two lines
  // still count as one file.
  EXPECT_EQ(b.PacketLines("NEWFILES.DAT"),
            (std::vector<std::string>{"NEW.ZIP      1024 04-01-96 New stuff",
                                      std::string(31, ' ') + "| second line"}));
  EXPECT_TRUE(Contains(b.shown, "complete      1 new file found\r\n")) << b.shown;
}

TEST(NewFilesScan, NoNewFilesLeavesNoList) {
  DownloadBoard b;
  b.board.AddFileArea("Uploads", "C:\\GT\\FILES").Files.push_back(File("OLD.ZIP", Old));
  b.Ready();
  EXPECT_EQ(NewFilesScan(b.ctx), 0u);
  // An empty result leaves no file at all, rather than an empty one.
  EXPECT_FALSE(b.Has("NEWFILES.DAT"));
  EXPECT_TRUE(Contains(b.shown, "complete      No new files found"));
}

TEST(NewFilesScan, ListPathsAndCdAreas) {
  DownloadBoard b;
  auto& listed = b.board.AddFileArea("Listed", "C:\\GT\\LISTED\\");
  // The list lies outside the area's own directory and must be found by this path.
  listed.ListPath = "C:\\GT\\LISTS\\LISTED.LST";
  listed.Files.push_back(File("LISTED.ZIP", NewDate));
  auto& cd = b.board.AddFileArea("Disc", "C:\\GT\\DISC\\");
  // The file on the disc area has a new date too, so only the Cd mark can keep it out.
  cd.Cd = true;
  cd.Files.push_back(File("DISC.ZIP", NewDate));
  std::filesystem::create_directories(b.Native("C:\\GT\\LISTS"));
  b.Ready();
  EXPECT_EQ(NewFilesScan(b.ctx), 1u);
  std::string list = b.Packet("NEWFILES.DAT");
  EXPECT_TRUE(Contains(list, "LISTED.ZIP"));
  EXPECT_FALSE(Contains(list, "DISC.ZIP"));
}

// A caller of class B gets into areas of class B and later letters, but only into B where the
// class is exact. A mark in the area name is checked as well, and the class of a section covers
// the areas in it.
TEST(NewFilesScan, AccessBySectionAreaClassAndMark) {
  DownloadBoard b;  // the caller is of class B
  auto add = [&b](const std::string& name, char cls, bool exact, const std::string& file) {
    auto& a = b.board.AddFileArea(name, "C:\\GT\\" + file);
    a.Class = cls;
    a.ExactClass = exact;
    a.Files.push_back(File(file + ".ZIP", NewDate));
  };
  add("Higher", 'C', false, "HIGHER");
  add("Lower", 'A', false, "LOWER");
  add("Exact", 'B', true, "EXACT");
  add("ExactC", 'C', true, "EXACTC");
  // Class Z alone would let the caller in, so the result for these two depends only on the mark in
  // the name.
  add("(*A)", 'Z', false, "MARKA");
  add("(*C)", 'Z', false, "MARKC");
  auto& closed = b.board.FileSections.emplace_back();
  closed.Title = "Sysop only";
  closed.Class = 'A';
  closed.Areas.emplace_back();
  closed.Areas.back().Name = "Hidden";
  closed.Areas.back().Dir = "C:\\GT\\HIDDEN";
  closed.Areas.back().Files.push_back(File("HIDDEN.ZIP", NewDate));
  b.Ready();

  EXPECT_EQ(NewFilesScan(b.ctx), 3u);
  std::string list = b.Packet("NEWFILES.DAT");
  for (const char* seen : {"HIGHER.ZIP", "EXACT.ZIP", "MARKC.ZIP"}) EXPECT_TRUE(Contains(list, seen)) << seen;
  for (const char* hidden : {"LOWER.ZIP", "EXACTC.ZIP", "MARKA.ZIP", "HIDDEN.ZIP"})
    EXPECT_FALSE(Contains(list, hidden)) << hidden;

  // The sysop also gets LOWER, EXACTC and HIDDEN, which makes 3 + 3 = 6.
  b.ctx.board.IsSysop = true;
  EXPECT_EQ(NewFilesScan(b.ctx), 6u) << "only the (*A) mark still keeps the sysop of class B out";
}

TEST(NewFilesScan, MissingListIsReportedAndTheScanGoesOn) {
  DownloadBoard b;
  // The area that fails comes first, so finding HERE.ZIP proves that the scan went on after the
  // error.
  b.board.AddFileArea("Lost", "C:\\GT\\LOST").Files.push_back(File("LOST.ZIP", NewDate));
  b.board.AddFileArea("Here", "C:\\GT\\HERE").Files.push_back(File("HERE.ZIP", NewDate));
  b.Ready();
  // Removed only after Ready(), which sets up the board with the list in place.
  std::filesystem::remove(b.Native("C:\\GT\\LOST\\FILES.BBS"));
  EXPECT_EQ(NewFilesScan(b.ctx), 1u);
  EXPECT_TRUE(Contains(b.shown, "C:\\GT\\LOST\\FILES.BBS not found\r\n"));
  EXPECT_TRUE(Contains(b.Log(), "C:\\GT\\LOST\\FILES.BBS not found"));
  EXPECT_TRUE(Contains(b.Packet("NEWFILES.DAT"), "HERE.ZIP"));
}

TEST(NewFilesScan, HostListReplacesTheScan) {
  DownloadBoard b;
  b.board.AddFileArea("Uploads", "C:\\GT\\FILES").Files.push_back(File("NEW.ZIP", NewDate));
  b.board.AddFile("C:\\GT\\NEWFILES.DAT", "From the host\r\nSecond\r\n");
  b.Ready();
  // The host's list is delivered unchanged and the areas are not scanned, so the count is 0
  // although the packet has a list. NEW.ZIP would have been found otherwise.
  EXPECT_EQ(NewFilesScan(b.ctx), 0u);
  EXPECT_EQ(b.Packet("NEWFILES.DAT"), "From the host\r\nSecond\r\n");
  EXPECT_TRUE(Contains(b.shown, "New files scan complete\r\n"));
}

TEST(NewFilesScan, UploadsListAndHeadersWithTheFileDatabase) {
  DownloadBoard b;
  b.board.AddFileArea("Uploads", "C:\\GT\\FILES").Files.push_back(File("AREA.ZIP", NewDate));
  // Each entry starts with the class it is open to, and an equals sign makes that class exact. For
  // a caller of class B this leaves MINE and OPEN; SECRET is closed to him and STALE is too old. A
  // line starting with spaces goes with the entry above it.
  b.board.AddFile("C:\\GT\\UPLOADS.BBS",
                  "=B MINE.ZIP      100 04-02-96 For class B\r\n"
                  "A SECRET.ZIP     100 04-02-96 Class A only\r\n"
                  "C OPEN.ZIP       100 04-02-96 Open to B\r\n"
                  "   | more about OPEN\r\n"
                  "C STALE.ZIP      100 01-02-96 Before the last download\r\n");
  b.Ready();
  b.ctx.session.HostFileDatabase = true;

  // Two uploads and one file from the area.
  EXPECT_EQ(NewFilesScan(b.ctx), 3u);
  // The class prefix is removed from the entries, but the continuation line is kept as it was.
  // Both headings are centred on 80 columns: (80 - 14) / 2 = 33 spaces for the first and 35 for
  // the shorter one.
  EXPECT_EQ(b.PacketLines("NEWFILES.DAT"),
            (std::vector<std::string>{std::string(33, ' ') + "Latest Uploads", "",
                                      "MINE.ZIP      100 04-02-96 For class B",
                                      "OPEN.ZIP       100 04-02-96 Open to B", "   | more about OPEN", "",
                                      std::string(35, ' ') + "New Files", "",
                                      "AREA.ZIP     1024 04-01-96 A file"}));
}

TEST(NewFilesScan, ListedDates) {
  // A DOS time stamp holds years since 1980 from bit 25, then month, day, hour, minute and seconds
  // halved. The time is 23:59:58, the end of the day, so a listed date is later than a download
  // made earlier that day. The arithmetic is unsigned because 2079 sets the top bit.
  auto stamp = [](uint32_t year, uint32_t month, uint32_t day) {
    return ((year - 1980) << 25) | (month << 21) | (day << 16) | (23u << 11) | (59u << 5) | 29u;
  };
  struct Case {
    const char* text;
    uint32_t expected;
  };
  // Dashes, slashes and dots all separate, and single digits are accepted. Two-digit years below
  // 80 belong to the next century, so 79 gives 2079 and 03 gives 2003. A month of 13, a day of 32,
  // an empty text or a missing separator gives 0.
  for (Case k : {Case{"04-01-96 desc", stamp(1996, 4, 1)}, Case{"4/1/96", stamp(1996, 4, 1)},
                 Case{"12-31-79", stamp(2079, 12, 31)}, Case{"01.02.03", stamp(2003, 1, 2)},
                 Case{"13-01-96", 0}, Case{"12-32-96", 0}, Case{"", 0}, Case{"0412-96", 0}})
    EXPECT_EQ(ListedDateStamp(k.text), k.expected) << k.text;
  // 2079 is later than any last download the door records.
  EXPECT_GT(ListedDateStamp("12-31-79"), dos::PackStamp(fixture::LocalTime({2040, 1, 1})));
}

// Bulletins: numbered files without extension, newer than the last download.
struct BulletinBoard : DownloadBoard {
  // Adds the line end itself, so expected packet texts have CR LF where the callers pass none.
  void Bulletin(const std::string& dir, const std::string& name, const std::string& text, Date when) {
    board.Files.push_back({dir + "\\" + name, text + "\r\n", when});
  }
};

// Only number 3 qualifies: 4 is too old, README is no number and 1000 is out of range. The colour
// file is another form of the same bulletin, so it adds nothing to the count.
TEST(BulletinScan, NewNumberedBulletinsAndTheirColourFiles) {
  for (bool ansi : {true, false}) {
    BulletinBoard b;
    b.Bulletin("C:\\GT\\BULLS", "3", "plain three", NewDate);
    b.Bulletin("C:\\GT\\BULLS", "3.CBS", "colour three", NewDate);
    b.Bulletin("C:\\GT\\BULLS", "4", "old four", Old);
    b.Bulletin("C:\\GT\\BULLS", "README", "not a bulletin", NewDate);
    b.Bulletin("C:\\GT\\BULLS", "1000", "too high", NewDate);
    b.Ready();
    b.ctx.session.Host.BulletinDir = "C:\\GT\\BULLS";
    b.ctx.session.CallerHasAnsi = ansi;

    EXPECT_EQ(NewBulletinScan(b.ctx), 1u);
    // Both forms go out under the same name, and the caller's ANSI setting decides which text is
    // in it.
    EXPECT_EQ(b.Packet("BLT-0.3"), ansi ? "colour three\r\n" : "plain three\r\n");
    // The complete list of work files shows that the form not chosen is not packed beside it.
    EXPECT_EQ(b.WorkFiles(), std::vector<std::string>{"BLT-0.3"});
    EXPECT_TRUE(Contains(b.shown, "complete   1 new bulletin found\r\n"));
  }
}

TEST(BulletinScan, DoorDirectoryReplacesTheHostOne) {
  BulletinBoard b;
  b.Bulletin("C:\\GT\\BULLS", "1", "host", NewDate);
  b.Bulletin("C:\\GT\\DOORBULL", "2", "door", NewDate);
  b.Bulletin("C:\\GT\\DOORBULL", "7", "door", NewDate);
  b.Ready();
  b.ctx.session.Host.BulletinDir = "C:\\GT\\BULLS";
  b.ctx.config.DoorBulletinDir = "C:\\GT\\DOORBULL";
  // Both bulletins of the door's directory are taken. The host's number 1 is just as new, so its
  // absence shows that the two directories are not merged.
  EXPECT_EQ(NewBulletinScan(b.ctx), 2u);
  EXPECT_FALSE(b.Has("BLT-0.1"));
  EXPECT_TRUE(b.Has("BLT-0.2"));
  EXPECT_TRUE(b.Has("BLT-0.7"));
  EXPECT_TRUE(Contains(b.shown, "complete   2 new bulletins found"));

  // A door directory that does not exist gives no bulletins. The scan does not fall back on the
  // host's directory, where number 1 is still new.
  b.ctx.config.DoorBulletinDir = "C:\\GT\\NONE";
  EXPECT_EQ(NewBulletinScan(b.ctx), 0u);
  EXPECT_TRUE(Contains(b.shown, "complete   No new bulletins found"));
}

}  // namespace
}  // namespace kavel::test
