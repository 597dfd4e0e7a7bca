// Sections of the door's help file, paged with "More?", and the copier of
// display files that expands insert lines.
#include "door/terminal/help_files.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/line_input.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr char PageBreak = 0x05;
constexpr char InsertMark = 0x06;
constexpr int PageLines = 23;
constexpr size_t LongestLine = 255;
// Insert lines nest at most this many levels. A file already being copied
// is not inserted again; with the bounds of the whole copy (help_files.h),
// files that insert each other many times over cannot fill the disk.
constexpr size_t InsertDepth = 8;

bool IsAbortKey(char k) {
  return k == 0x03 || k == 0x0b || k == 0x18 || k == 0x1b || k == ' ';
}

// An installed door's own directory first, then beside the program.
std::string HelpFileName(Context& ctx) {
  const Session& s = ctx.session;
  for (const std::string& dir : {s.PrivateDir, s.DoorDir}) {
    if (dir.empty()) continue;
    std::string base = dir + "KAVELHLP";
    if (s.CallerHasAnsi && dos::FileExists(base + ".CBS")) return base + ".CBS";
    if (dos::FileExists(base + ".BBS")) return base + ".BBS";
  }
  return s.DoorDir + "KAVELHLP.BBS";
}

// One copy with its inserts: the files open on the way down and what the
// destination has taken so far.
struct DisplayCopy {
  TextFile& destination;
  std::string_view source;
  std::vector<std::string> chain;  // full upper-case names, outermost first
  size_t lines = 0;
  uint64_t bytes = 0;
  bool cut = false;
};

void WriteCopyLine(Context& ctx, DisplayCopy& copy, std::string_view line) {
  IoErrorFatal(ctx, copy.destination.WriteLine(line), copy.destination.Path);
  ++copy.lines;
  copy.bytes += line.size() + 2;
}

void WriteNote(Context& ctx, DisplayCopy& copy, const std::string& note) {
  WriteLog(ctx, note);
  WriteCopyLine(ctx, copy, note);
}

// False once the copy has reached its bound (the note is written then).
bool RoomFor(Context& ctx, DisplayCopy& copy, std::string_view line) {
  if (copy.cut) return false;
  if (copy.lines < DisplayCopyMaxLines && copy.bytes + line.size() + 2 <= DisplayCopyMaxBytes) return true;
  copy.cut = true;
  WriteNote(ctx, copy, "Copy of [" + UpperText(copy.source) + "] cut at " + NumberText(copy.lines) + " lines");
  return false;
}

void CopyLines(Context& ctx, std::string_view source, DisplayCopy& copy) {
  TextFile in;
  if (OpenText(ctx, in, source, TextRead).Failed()) {
    std::string note = "Insert [" + UpperText(source) + "] not found";
    if (RoomFor(ctx, copy, note)) WriteNote(ctx, copy, note);
    return;
  }
  copy.chain.push_back(UpperText(dos::FullPath(source)));
  std::string line;
  while (!copy.cut && in.ReadLine(line)) {
    if (line.size() > LongestLine) line.resize(LongestLine);
    if (line.empty() || line[0] != InsertMark) {
      if (RoomFor(ctx, copy, line)) WriteCopyLine(ctx, copy, line);
      continue;
    }
    // DOS ignores blanks after a file name; an editor may leave some.
    std::string name = TrimRight(std::string_view(line).substr(1));
    std::string note;
    if (std::find(copy.chain.begin(), copy.chain.end(), UpperText(dos::FullPath(name))) != copy.chain.end())
      note = "Insert [" + UpperText(name) + "] inserts itself";
    else if (copy.chain.size() > InsertDepth)
      note = "Insert [" + UpperText(name) + "] nested too deep";
    if (note.empty())
      CopyLines(ctx, name, copy);
    else if (RoomFor(ctx, copy, note))
      WriteNote(ctx, copy, note);
  }
  copy.chain.pop_back();
  CloseText(ctx, in);
}

}  // namespace

void ShowHelp(Context& ctx, std::string_view section, bool waitAtEnd) {
  const auto& c = ctx.session.Colours;
  WriteLog(ctx, "H)elp [" + std::string(section) + "]");
  SendText(ctx, c.ColourReset + "\r\n");

  std::string file = HelpFileName(ctx);
  TextFile in;
  if (OpenText(ctx, in, file, TextRead).Failed()) {
    SendText(ctx, c.ColourReset + c.ColourBold + c.ColourRed + "Help file not found" + "\r\n");
    WriteLog(ctx, file + " not found");
    return;
  }

  std::string line;
  bool found = false;
  while (in.ReadLine(line)) {
    if (line == section) {
      found = true;
      break;
    }
  }
  if (!found || in.AtEnd()) {
    SendText(ctx, c.ColourReset + c.ColourBold + c.ColourRed + "Help directive not found: " +
                      std::string(section) + "\r\n");
    CloseText(ctx, in);
    return;
  }

  bool stopped = false;
  int count = 0;
  while (in.ReadLine(line)) {
    if (!line.empty() && line[0] == '$') break;
    bool pageBreak = !line.empty() && line[0] == PageBreak;
    if (pageBreak || count >= PageLines) {
      ctx.terminal.TypeAhead.clear();
      if (!AskMore(ctx)) {
        stopped = true;
        break;
      }
      count = 0;
    }
    if (!pageBreak) {
      SendText(ctx, line + "\r\n");
      ++count;
    }
    char key;
    if (KeyAvailable(ctx, key) && IsAbortKey(key)) {
      SendText(ctx, c.ColourBold + c.ColourRed + "^K" + "\r\n");
      break;
    }
  }
  if (waitAtEnd && !stopped) WaitEnter(ctx);
  CloseText(ctx, in);
}

void CopyDisplayFile(Context& ctx, std::string_view source, TextFile& destination,
                     bool openDestination, std::string_view destinationPath) {
  if (openDestination) OpenTextOrFail(ctx, destination, destinationPath, TextCreate);
  DisplayCopy copy{destination, source, {}};
  CopyLines(ctx, source, copy);
  if (openDestination) {
    IoErrorFatal(ctx, destination.Flush(), destination.Path);
    CloseText(ctx, destination);
  }
}

}  // namespace kavel
