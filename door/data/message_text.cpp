#include "door/data/message_text.h"

#include "door/data/conference_table.h"
#include "door/data/file_access.h"
#include "door/records/text_helpers.h"

namespace kavel {

namespace {

bool IsMarkerLine(const std::string& line) { return line.size() >= 5 && line[0] == '\x18'; }

bool NextLine(MessageTextReader& r, std::string& line) {
  if (r.HavePending) {
    r.HavePending = false;
    line.swap(r.Pending);
    r.Pending.clear();
    return true;
  }
  if (r.File.ReadLine(line)) return true;
  r.AtEnd = true;
  return false;
}

void KeepPending(MessageTextReader& r, std::string& line) {
  r.HavePending = true;
  r.Pending.swap(line);
}

// Line `n` of the result to read into. The strings keep their buffers from
// message to message (those of a longer earlier message wait in Spare), so
// a scan does not allocate per line.
std::string& Slot(MessageTextReader& r, std::vector<std::string>& lines, size_t n) {
  if (n == lines.size()) {
    if (r.Spare.empty()) {
      lines.emplace_back();
    } else {
      lines.push_back(std::move(r.Spare.back()));
      r.Spare.pop_back();
    }
  }
  return lines[n];
}

void KeepLines(MessageTextReader& r, std::vector<std::string>& lines, size_t count) {
  for (size_t i = count; i < lines.size(); ++i) r.Spare.push_back(std::move(lines[i]));
  lines.resize(count);
}

// Reads message `number` into lines[0, count).
bool ReadLines(Context& ctx, MessageTextReader& r, const Conference& conf, uint16_t number,
               std::vector<std::string>& lines, size_t& count) {
  TextLocation loc = LocateText(number);
  std::string path = conf.Directory + "\\" + loc.File;

  // Going on forward is only valid for a later message of the same file;
  // at the end of the file it is reopened, since another node may have
  // appended to it meanwhile.
  bool reuse = r.File.IsOpen() && r.OpenPath == path && number > r.LastNumber && !r.AtEnd;
  if (!reuse) {
    CloseMessageText(ctx, r);
    if (OpenText(ctx, r.File, path, TextRead, OnFailure::Report, r.Paths) != 0) return false;
    r.OpenPath = path;
  }
  r.LastNumber = number;

  const char digit = loc.Marker[4];
  std::string& line = r.Line;
  for (;;) {
    if (!NextLine(r, line)) return false;
    if (line == loc.Marker) break;
    if (IsMarkerLine(line) && line[4] > digit) {
      KeepPending(r, line);
      return false;
    }
  }
  // A marker that is the file's last line has no text: missing.
  std::string* text = &Slot(r, lines, count);
  if (!NextLine(r, *text)) return false;
  for (;;) {
    if (!text->empty() && (*text)[0] == '\x18') {
      KeepPending(r, *text);
      break;
    }
    ++count;
    text = &Slot(r, lines, count);
    if (!NextLine(r, *text)) break;
  }
  return true;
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
  size_t count = 0;
  bool found = ReadLines(ctx, r, conf, number, lines, count);
  KeepLines(r, lines, found ? count : 0);
  return found;
}

}  // namespace kavel
