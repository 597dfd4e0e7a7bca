// Sections of the door's help file, paged with "More?", and the copier of
// display files that expands insert lines.
#include "door/terminal/help_files.h"

#include <string>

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
// Insert lines nest at most this many levels, so a file that inserts itself
// (directly or through others) ends instead of recursing.
constexpr int InsertDepth = 8;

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

void WriteCopyLine(Context& ctx, TextFile& destination, std::string_view line) {
  IoErrorFatal(ctx, destination.WriteLine(line), destination.Path);
}

void CopyLines(Context& ctx, std::string_view source, TextFile& destination, int depth) {
  TextFile in;
  if (OpenText(ctx, in, source, TextRead, OnFailure::Report) != 0) {
    std::string line = "Insert [" + UpperText(source) + "] not found";
    WriteLog(ctx, line);
    WriteCopyLine(ctx, destination, line);
    return;
  }
  std::string line;
  while (in.ReadLine(line)) {
    if (line.size() > LongestLine) line.resize(LongestLine);
    if (line.empty() || line[0] != InsertMark) {
      WriteCopyLine(ctx, destination, line);
      continue;
    }
    // DOS ignores blanks after a file name; an editor may leave some.
    std::string name = TrimRight(std::string_view(line).substr(1));
    if (depth >= InsertDepth) {
      std::string note = "Insert [" + UpperText(name) + "] nested too deep";
      WriteLog(ctx, note);
      WriteCopyLine(ctx, destination, note);
      continue;
    }
    CopyLines(ctx, name, destination, depth + 1);
  }
  CloseText(ctx, in);
}

}  // namespace

void ShowHelp(Context& ctx, std::string_view section, bool waitAtEnd) {
  const auto& c = ctx.session.Colours;
  WriteLog(ctx, "H)elp [" + std::string(section) + "]");
  SendText(ctx, c.ColourReset + "\r\n");

  std::string file = HelpFileName(ctx);
  TextFile in;
  if (OpenText(ctx, in, file, TextRead, OnFailure::Report) != 0) {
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
  if (openDestination) (void)OpenText(ctx, destination, destinationPath, TextCreate, OnFailure::Fatal);
  CopyLines(ctx, source, destination, 0);
  if (openDestination) {
    IoErrorFatal(ctx, destination.Flush(), destination.Path);
    CloseText(ctx, destination);
  }
}

}  // namespace kavel
