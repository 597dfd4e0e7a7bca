#include "door/data/message_text.h"

#include <algorithm>
#include <string_view>

#include "door/data/conference_table.h"
#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"

namespace kavel {

namespace {

bool IsMarkerLine(const std::string& line) { return line.size() >= 5 && line[0] == '\x18'; }

uint16_t TextFileNumber(uint16_t number) { return static_cast<uint16_t>((uint32_t{number} + 9) / 10); }
char MarkerDigit(uint16_t number) { return static_cast<char>('0' + (number + 9) % 10); }
constexpr std::string_view MarkerStart = "\x18SOM";

bool IsMarkerOf(const std::string& line, char digit) {
  return line.size() == MarkerStart.size() + 1 && line.compare(0, MarkerStart.size(), MarkerStart) == 0 &&
         line.back() == digit;
}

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
  const uint16_t fileNumber = TextFileNumber(number);
  // Going on forward is only valid for a later message of the same file;
  // at the end of the file it is reopened, since another node may have
  // appended to it meanwhile.
  bool reuse = r.File.IsOpen() && r.OpenFileNumber == fileNumber && r.OpenDirectory == conf.Directory &&
               number > r.LastNumber && !r.AtEnd;
  if (!reuse) {
    CloseMessageText(ctx, r);
    std::string path = conf.Directory + "\\" + LocateText(number).File;
    if (OpenText(ctx, r.File, path, TextRead, r.Paths).Failed()) return false;
    r.OpenPath = path;
    r.OpenDirectory = conf.Directory;
    r.OpenFileNumber = fileNumber;
  }
  r.LastNumber = number;

  const char digit = MarkerDigit(number);
  std::string& line = r.Line;
  for (;;) {
    if (!NextLine(r, line)) return false;
    if (IsMarkerOf(line, digit)) break;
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

// Backward reads of FindTextsWithoutHeader: most files end with one
// message's text, and the last marker lies in the last read.
constexpr size_t BackwardRead = 4096;

enum class MarkerKind : uint8_t { Earlier, LaterOrUnfinished, NotAMarker };

// A marker line and its CR LF.
constexpr size_t MarkerLineSize = MarkerStart.size() + 3;

// The line that begins with 0x18 in `line` (`got` bytes of it, fewer than
// MarkerLineSize only where the file ends): the marker of a message
// before `digit`, the marker of `digit` or a later one or a marker line
// that the end of the file cuts short, or another line.
MarkerKind ClassifyMarker(const char* line, size_t got, char digit) {
  const size_t head = std::min(got, MarkerStart.size());
  const bool started = std::string_view(line, head) == MarkerStart.substr(0, head);
  const bool digitSeen = got > 4 && line[4] >= '0' && line[4] <= '9';
  if (started && digitSeen && got >= 6 &&
      (line[5] == '\n' || (got == MarkerLineSize && line[5] == '\r' && line[6] == '\n')))
    return line[4] < digit ? MarkerKind::Earlier : MarkerKind::LaterOrUnfinished;
  // The file ends inside the marker line.
  if (started && (got <= 4 || digitSeen) && got < MarkerLineSize && (got < 6 || line[5] == '\r'))
    return MarkerKind::LaterOrUnfinished;
  return MarkerKind::NotAMarker;
}

}  // namespace

dos::Result FindTextsWithoutHeader(const TextFile& file, uint16_t number, TextTail& tail) {
  tail = TextTail{};
  tail.Size = tail.Cut = file.Size();
  uint64_t textEnd = tail.Size;  // before a closing Ctrl-Z
  const char digit = MarkerDigit(number);
  char buffer[BackwardRead + 1];
  // From the end backwards, marker by marker, until the marker of a
  // message before this one: every marker of this one or a later one on
  // the way, and a marker line the end of the file cuts short, begins text
  // that no header points at.
  for (uint64_t end = tail.Size; end > 0;) {
    // One byte more in front, to tell whether the first byte starts a line.
    const uint64_t start = end > BackwardRead ? end - BackwardRead : 0;
    const uint64_t from = start > 0 ? start - 1 : 0;
    size_t got = 0;
    if (dos::Result e = file.ReadAt(from, buffer, static_cast<size_t>(end - from), got); e.Failed()) return e;
    if (got != end - from) return dos::ReadFault;  // the poster holds the file: nobody cuts it
    if (end == tail.Size) {
      // The text ends before a closing Ctrl-Z, as DOS text files end.
      if (buffer[got - 1] == '\x1A') {
        textEnd = --tail.Cut;
        --got;
        if (--end == start) {
          tail.InLine = tail.Cut > 0 && buffer[got - 1] != '\n';
          continue;
        }
      }
      tail.InLine = buffer[got - 1] != '\n';
    }
    for (uint64_t p = end; p-- > start;) {
      const size_t i = static_cast<size_t>(p - from);
      if (buffer[i] != '\x18' || (p > 0 && buffer[i - 1] != '\n')) continue;
      // The marker line from the buffer, or read again where it runs on
      // into the part of the file read before.
      const char* line = buffer + i;
      size_t have = static_cast<size_t>(std::min<uint64_t>(end - p, MarkerLineSize));
      char again[MarkerLineSize];
      if (have < MarkerLineSize && end < textEnd) {
        if (dos::Result e = file.ReadAt(p, again, sizeof again, have); e.Failed()) return e;
        have = static_cast<size_t>(std::min<uint64_t>(have, textEnd - p));
        line = again;
      }
      const MarkerKind kind = ClassifyMarker(line, have, digit);
      if (kind == MarkerKind::Earlier) return dos::Ok;
      if (kind == MarkerKind::LaterOrUnfinished) {
        tail.Cut = p;
        tail.WithoutHeader = true;
        tail.InLine = false;
      }
    }
    end = start;
  }
  return dos::Ok;
}

TextLocation LocateText(uint16_t number) {
  TextLocation loc;
  loc.FileNumber = TextFileNumber(number);
  loc.File = "GTMSGS\\" + ZeroPad(NumberText(loc.FileNumber), 5) + ".MES";
  loc.Marker = std::string(MarkerStart) + MarkerDigit(number);
  return loc;
}

void CloseMessageText(Context& ctx, MessageTextReader& r) {
  if (r.File.IsOpen()) CloseText(ctx, r.File);
  r.OpenPath.clear();
  r.OpenDirectory.clear();
  r.OpenFileNumber = 0;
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

TextState ReadSettledText(Context& ctx, MessageTextReader& r, const Conference& conf,
                          const DataFile& base, uint16_t number, std::vector<std::string>& lines) {
  const bool found = ReadMessageText(ctx, r, conf, number, lines);
  // The text ended at a marker. Past the last header that is a post's
  // text, under way or cut short; one cut short is cut off and written
  // anew by the next post, so the reader does not go on into it.
  if (r.HavePending && number >= conf.High && uint32_t{number} + 1 - conf.Low >= base.RecordCount())
    CloseMessageText(ctx, r);
  return found ? TextState::Whole : TextState::Missing;
}

}  // namespace kavel
