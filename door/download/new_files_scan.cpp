/*
 * Lists files newer than the caller's last download into a text file of the packet. A list the
 * host already made is copied as it stands and ends the work; otherwise the uploads list is
 * scanned first, then the file list of each area the caller's class opens. One NewFiles object
 * carries the output, the entry count and the pending heading through these scans, so a heading
 * appears only once a new entry follows it. When the scans find nothing, the output file is
 * deleted again.
 */
#include "door/download/new_files_scan.h"

#include <cctype>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/data/message_base.h"
#include "door/download/messages_dat.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr char ListName[] = "NEWFILES.DAT";
constexpr char ScanText[] = "New files scan";

enum class ListMode { Directory, Uploads };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Packs 23:59:58 of the day in the DOS layout, with the year in the top seven bits and the seconds
// halved, so stamps compare as plain integers. The year must lie in 1980-2107; ListedDateStamp
// checks that before calling.
uint32_t DayEndStamp(int year, int month, int day) {
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (23u << 11) | (59u << 5) | (59u / 2);
}

// Digits from `pos`; -1 when there are none.
int ReadNumber(std::string_view s, size_t& pos) {
  if (pos >= s.size() || !IsDigit(s[pos])) return -1;
  // The limit stops v before it can overflow: "123456" yields 12345 and leaves pos on the "6",
  // which ListedDateStamp then refuses where it wants a separator.
  int v = 0;
  while (pos < s.size() && IsDigit(s[pos]) && v < 10000) v = v * 10 + (s[pos++] - '0');
  return v;
}

struct NewFiles {
  explicit NewFiles(Context& c) : ctx(c) {}
  Context& ctx;
  TextFile out;
  uint32_t count = 0;
  bool headerDue = false;
  bool headerWritten = false;  // a header of this scan is in the file
  const char* header = nullptr;

  void Write(const std::string& line) { IoErrorFatal(ctx, out.WriteLine(line), out.Path); }

  // Runs before every new entry, but only the first one after headerDue was set gets past the
  // test. Without a host file database the list has no headings at all.
  void WriteHeader() {
    if (!headerDue) return;
    headerDue = false;
    if (!ctx.session.HostFileDatabase) return;
    if (headerWritten) Write("");
    Write(header);
    Write("");
    headerWritten = true;
  }

  // One file list; `dir` is the area's directory (directory mode).
  void ScanList(const std::string& listPath, const std::string& dir, ListMode mode);
};

// A continuation line starts with a blank and has "|" as its first other character; a line of
// blanks alone is not one.
bool Continuation(std::string_view line) {
  if (line.empty() || line[0] != ' ') return false;
  size_t at = line.find_first_not_of(' ');
  return at != std::string_view::npos && line[at] == '|';
}

void NewFiles::ScanList(const std::string& listPath, const std::string& dir, ListMode mode) {
  TextFile list;
  if (OpenText(ctx, list, listPath, TextRead).Failed()) {
    std::string missing = UpperText(listPath) + " not found";
    SendText(ctx, "\x1b[80D\x1b[K" + missing + "\r\n");
    WriteLog(ctx, missing);
    SendText(ctx, std::string(ScanText) + " \x1b[s");
    return;
  }
  // The cursor position is saved behind the text. Each new name is printed from there and the
  // cursor put back, so the names overwrite one another on a single screen line.
  SendText(ctx, "\x1b[80D" + std::string(ScanText) + " \x1b[s");
  const uint32_t last = ctx.control.LastDownload;
  std::string line;
  uint32_t lines = 0;
  bool taking = false;  // continuation lines follow a new entry
  while (list.ReadLine(line)) {
    if (++lines % 50 == 0) SpinProgress(ctx);
    if (Continuation(line)) {
      if (taking) Write(line);
      continue;
    }
    // Cleared for every line that is not a continuation, so the description lines under a skipped
    // entry are skipped with it.
    taking = false;
    if (line.empty() || line[0] == ';' || line[0] == ' ') continue;

    std::string entry = line;
    bool access = true;
    if (mode == ListMode::Uploads) {
      // An uploads line begins with its class, "B" or "=B". It is cut off here, so the list the
      // caller receives does not show it.
      size_t classLength = entry[0] == '=' ? 2 : 1;
      access = ClassOpen(ctx, std::string_view(entry).substr(0, classLength));
      entry = TrimLeft(std::string_view(entry).substr(std::min(classLength, entry.size())));
      if (entry.empty()) continue;
    }
    std::string name = TrimRight(std::string_view(entry).substr(0, 12));
    uint32_t listed = 0;
    if (entry.size() > 13) {
      // Sizes are often right-aligned in their column.
      std::string_view rest = std::string_view(entry).substr(13);
      // When only blanks are left, the search gives npos and the minimum removes the whole rest,
      // so no date is looked for.
      rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
      size_t sizeEnd = rest.find(' ');
      if (sizeEnd != std::string_view::npos) listed = ListedDateStamp(rest.substr(sizeEnd + 1));
    }

    bool isNew;
    if (mode == ListMode::Directory) {
      std::string upper = UpperText(name);
      std::string path = dir + name;
      // The file must exist, and either its own time or its listed date may make it new. A listed
      // date stands for the end of its day, so an entry dated on the day of a 14:00 download
      // counts as new again.
      isNew = !name.empty() && upper != "FILES.BBS" && upper != "FILES.CBS" && dos::FileExists(path) &&
              (dos::PackStamp(dos::FileTime(path)) > last || listed > last);
    } else {
      isNew = access && listed > last;
    }
    if (!isNew) continue;
    WriteHeader();
    ++count;
    SendText(ctx, "\x1b[1C " + PadRight(name, 12) + "\x1b[u");
    Write(entry);
    taking = true;
  }
  CloseText(ctx, list);
}

struct Area {
  bool Open = false;
  std::string Dir;
  std::string ListPath;
};

// An area line of GTDIR.BBS; false for a line the scan passes over (no
// location, a CD-ROM area).
bool ParseArea(const Context& ctx, std::string_view line, Area& area) {
  // The line must not be empty. Dropping a leading "=" puts the class letter at index 0 in both
  // forms, so the offsets below hold for either.
  size_t classLength = line[0] == '=' ? 2 : 1;
  std::string_view body = line.substr(classLength - 1);  // the class letter first
  size_t colon = body.find(':');
  if (colon == std::string_view::npos || colon < 1) return false;

  std::string name;
  // The name runs from index 2 to the blank before the drive letter. In "B Games C:\GAMES" the
  // colon is at 9, so 9 - 4 = 5 characters are taken: "Games".
  if (colon >= 4) name = std::string(body.substr(2, colon - 4));
  std::erase(name, '\x14');
  name = TrimRight(name);

  std::string_view location = body.substr(colon - 1);
  location = location.substr(0, location.find(' '));
  size_t comma = location.find(',');
  std::string dir(location.substr(0, comma));
  if (dir.empty()) return false;
  if (dir.back() != '\\') dir += '\\';
  area.Dir = dir;
  area.ListPath = dir + "FILES.BBS";
  if (comma != std::string_view::npos) {
    std::string_view more = location.substr(comma + 1);
    if (!more.empty()) more.remove_prefix(1);  // the host's own mark
    size_t next = more.find(',');
    area.ListPath = std::string(more.substr(0, next));
    if (next != std::string_view::npos && UpperText(more.substr(next + 1)) == "CD") return false;
  }

  // A name such as "(-B)" closes the area to callers whose class letter comes after B, whatever
  // the class at the start of the line says. This test applies to the sysop too, although
  // ClassOpen lets the sysop through.
  bool marked = name.size() == 4 && name[0] == '(' && name[3] == ')' &&
                std::toupper(static_cast<unsigned char>(name[2])) <
                    std::toupper(static_cast<unsigned char>(ctx.session.CallerClass));
  area.Open = ClassOpen(ctx, line.substr(0, classLength)) && !marked;
  return true;
}

}  // namespace

std::string JoinDosPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  char last = dir.back();
  std::string sep = (last == '\\' || last == '/' || last == ':') ? "" : dir[0] == '/' ? "/" : "\\";
  return std::string(dir) + sep + std::string(name);
}

// Letters nearer A rank higher: a caller of class B opens "B" and "C" but not "A", and opens "=B"
// but not "=C". Case is ignored. Empty text is closed to everyone but the sysop.
bool ClassOpen(const Context& ctx, std::string_view classText) {
  if (ctx.board.IsSysop) return true;
  bool exact = !classText.empty() && classText[0] == '=';
  if (exact) classText.remove_prefix(1);
  if (classText.empty()) return false;
  auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  char letter = up(classText[0]);
  char caller = up(ctx.session.CallerClass);
  return letter == caller || (!exact && letter >= caller);
}

// One character of any kind but a digit separates the parts, so "03-15-95" and "03/15/95" both
// give 15 March 1995. The day is checked against 31 only, not against the month. A result of 0 can
// never be later than the last download, so an undated entry is not new by its listing.
uint32_t ListedDateStamp(std::string_view text) {
  size_t pos = 0;
  int month = ReadNumber(text, pos);
  if (month < 0 || pos >= text.size() || IsDigit(text[pos])) return 0;
  ++pos;
  int day = ReadNumber(text, pos);
  if (day < 0 || pos >= text.size() || IsDigit(text[pos])) return 0;
  ++pos;
  int year = ReadNumber(text, pos);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  if (year < 80) year += 2000;
  else if (year < 100) year += 1900;
  if (year < 1980 || year > 2107) return 0;
  return DayEndStamp(year, month, day);
}

uint32_t NewFilesScan(Context& ctx) {
  const Session& s = ctx.session;
  NewFiles scan(ctx);
  const std::string outPath = PacketFilePath(ctx, ListName);
  OpenTextOrFail(ctx, scan.out, outPath, TextCreate);
  SendText(ctx, "\r\n" + s.Colours.ColourText);

  std::string hostList = JoinDosPath(s.HostDir, ListName);
  if (dos::FileExists(hostList)) {
    TextFile in;
    if (OpenText(ctx, in, hostList, TextRead).Ok()) {
      std::string line;
      while (in.ReadLine(line)) scan.Write(line);
      CloseText(ctx, in);
    }
    IoErrorFatal(ctx, scan.out.Flush(), scan.out.Path);
    CloseText(ctx, scan.out);
    SendText(ctx, std::string(ScanText) + " complete\r\n");
    return 0;
  }

  std::string uploads = JoinDosPath(s.Host.DataDir.empty() ? s.HostDir : s.Host.DataDir, "UPLOADS.BBS");
  if (s.HostFileDatabase && dos::FileExists(uploads)) {
    scan.header = "                                 Latest Uploads";
    scan.headerDue = true;
    scan.ScanList(uploads, "", ListMode::Uploads);
  }

  std::string directory;
  // The first directory that holds the file wins, the host's before the text directory.
  for (const std::string* dir : {&s.HostDir, &s.Host.TextDir}) {
    if (dir->empty() || !directory.empty()) continue;
    std::string path = JoinDosPath(*dir, "GTDIR.BBS");
    if (dos::FileExists(path)) directory = path;
  }
  TextFile areas;
  if (directory.empty() || OpenText(ctx, areas, directory, TextRead).Failed()) {
    IoErrorFatal(ctx, scan.out.Flush(), scan.out.Path);
    CloseText(ctx, scan.out);
    if (scan.count == 0) (void)dos::DeleteFile(outPath);  // an empty list left behind says the same
    return scan.count;
  }

  scan.header = "                                   New Files";
  // Replaces the uploads heading if that one is still waiting because no upload was new.
  scan.headerDue = true;
  bool sectionOpen = true;
  std::string line;
  std::vector<Area> open;
  while (areas.ReadLine(line)) {
    if (line.empty() || line[0] == ' ') continue;
    // A line starting with "." sets the class for all areas below it, up to the next such line. A
    // bare "." closes them to everyone but the sysop.
    if (line[0] == '.') {
      std::string_view cls = std::string_view(line).substr(1);
      sectionOpen = ClassOpen(ctx, cls.substr(0, !cls.empty() && cls[0] == '=' ? 2 : 1));
      continue;
    }
    Area area;
    if (!ParseArea(ctx, line, area) || !area.Open || !sectionOpen) continue;
    scan.ScanList(area.ListPath, area.Dir, ListMode::Directory);
  }
  CloseText(ctx, areas);

  SendText(ctx, "\x1b[u" + std::string("complete      ") +
                    (scan.count == 0 ? std::string("No new files found")
                                     : NumberText(scan.count) +
                                           (scan.count == 1 ? " new file found" : " new files found")) +
                    "\r\n");
  IoErrorFatal(ctx, scan.out.Flush(), scan.out.Path);
  CloseText(ctx, scan.out);
  if (scan.count == 0) (void)dos::DeleteFile(outPath);  // an empty list left behind says the same
  return scan.count;
}

}  // namespace kavel
