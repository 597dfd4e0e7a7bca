/*
 * Finds bulletins by their all-digit file names and copies those newer than the caller's last
 * download into the packet. NewBulletinScan picks the directories, the door's own one replacing
 * the host's when it is set, and adds up what ScanDirectory copied from each. The progress display
 * spans both: the cursor position saved with the heading is where each number and the final text
 * are written.
 */
#include "door/download/bulletin_scan.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/download/messages_dat.h"
#include "door/download/new_files_scan.h"
#include "door/records/text_helpers.h"
#include "door/terminal/help_files.h"
#include "door/terminal/output.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// The bulletin number of a file name: digits only, no extension, below
// 1000; -1 otherwise.
int BulletinNumber(std::string_view name) {
  // Eight digits at most keep n within an int: 99999999 still fits.
  if (name.empty() || name.size() > 8) return -1;
  int n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n < 1000 ? n : -1;
}

uint32_t ScanDirectory(Context& ctx, const std::string& dir, bool colourAllowed) {
  if (dir.empty()) return 0;
  std::vector<dos::DirEntry> entries;
  if (dos::FindFiles(JoinDosPath(dir, "*.*"), entries).Failed()) return 0;
  uint32_t count = 0;
  for (const dos::DirEntry& e : entries) {
    int n = BulletinNumber(e.Name);
    if (n < 0 || dos::PackStamp(e.Modified) <= ctx.control.LastDownload) continue;
    ++count;
    // Going back to the saved position lets the next number overwrite this one; the padding to
    // three wipes leftovers, as when 7 follows 123.
    SendText(ctx, PadRight(NumberText(n), 3) + "\x1b[u");
    std::string source = JoinDosPath(dir, e.Name);
    std::string colour = source + ".CBS";
    // The plain file's number and date decide; the .CBS file only replaces the content. By itself
    // it is no bulletin, since the dot fails BulletinNumber.
    if (colourAllowed && ctx.session.CallerHasAnsi && dos::FileExists(colour)) source = colour;
    TextFile out;
    CopyDisplayFile(ctx, source, out, true, PacketFilePath(ctx, "BLT-0." + NumberText(n)));
  }
  return count;
}

}  // namespace

uint32_t NewBulletinScan(Context& ctx) {
  const Session& s = ctx.session;
  SendText(ctx, s.Colours.ColourText + "New bulletin scan \x1b[s");
  uint32_t count = 0;
  if (!ctx.config.DoorBulletinDir.empty()) {
    count = ScanDirectory(ctx, ctx.config.DoorBulletinDir, true);
  } else {
    count = ScanDirectory(ctx, s.Host.BulletinDir, true);
    if (s.HostFileDatabase) {
      count += ScanDirectory(ctx, s.HostDir, false);
      // When both settings name one directory, a second pass would count its bulletins twice.
      if (UpperText(s.Host.TextDir) != UpperText(s.HostDir))
        count += ScanDirectory(ctx, s.Host.TextDir, false);
    }
  }
  std::string result = count == 0 ? std::string("No new bulletins found")
                                  : NumberText(count) +
                                        (count == 1 ? " new bulletin found" : " new bulletins found");
  SendText(ctx, "\x1b[ucomplete   " + result + "\r\n");
  return count;
}

}  // namespace kavel
