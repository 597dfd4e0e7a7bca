#include "door/data/conference_table.h"
#include "door/data/message_base.h"
#include "door/data/text_helpers.h"

namespace kavel {

namespace {

bool IsMarkerLine(const std::string& line) { return line.size() >= 5 && line[0] == '\x18'; }

bool NextLine(MessageTextReader& r, std::string& line) {
  if (r.HavePending) {
    r.HavePending = false;
    line = std::move(r.Pending);
    r.Pending.clear();
    return true;
  }
  if (r.File.ReadLine(line)) return true;
  r.AtEnd = true;
  return false;
}

void KeepPending(MessageTextReader& r, std::string& line) {
  r.HavePending = true;
  r.Pending = std::move(line);
}

}  // namespace

TextLocation LocateText(uint16_t number) {
  TextLocation loc;
  loc.FileNumber = static_cast<uint16_t>((uint32_t{number} + 9) / 10);
  loc.File = "GTMSGS\\" + ZeroPad(NumberText(loc.FileNumber), 5) + ".MES";
  loc.Marker = std::string("\x18SOM") + static_cast<char>('0' + (number + 9) % 10);
  return loc;
}

void CloseMessageText(Context& ctx, MessageTextReader& r) {
  if (r.File.IsOpen()) CloseText(ctx, r.File);
  r.OpenPath.clear();
  r.HavePending = false;
  r.Pending.clear();
  r.AtEnd = false;
  r.LastNumber = 0;
}

bool ReadMessageText(Context& ctx, MessageTextReader& r, const Conference& conf, uint16_t number,
                     std::vector<std::string>& lines) {
  lines.clear();
  TextLocation loc = LocateText(number);
  std::string path = conf.Directory + "\\" + loc.File;

  // Going on forward is only valid for a later message of the same file;
  // at the end of the file it is reopened, since another node may have
  // appended to it meanwhile.
  bool reuse = r.File.IsOpen() && r.OpenPath == path && number > r.LastNumber && !r.AtEnd;
  if (!reuse) {
    CloseMessageText(ctx, r);
    if (OpenText(ctx, r.File, path, TextRead, false, r.Paths) != 0) return false;
    r.OpenPath = path;
  }
  r.LastNumber = number;

  const char digit = loc.Marker[4];
  std::string line;
  for (;;) {
    if (!NextLine(r, line)) return false;
    if (line == loc.Marker) break;
    if (IsMarkerLine(line) && line[4] > digit) {
      KeepPending(r, line);
      return false;
    }
  }
  // A marker that is the file's last line has no text: missing.
  if (!NextLine(r, line)) return false;
  for (;;) {
    if (!line.empty() && line[0] == '\x18') {
      KeepPending(r, line);
      break;
    }
    lines.push_back(std::move(line));
    if (!NextLine(r, line)) break;
  }
  return true;
}

}  // namespace kavel
