#include "door/data/message_text.h"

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
    if (OpenText(ctx, r.File, path, TextRead, OnFailure::Report, r.Paths) != 0) return false;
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

// Rounds of waiting for a post's locks before the message counts as
// still being posted: a live poster gives up its own wait for a lock
// long before.
constexpr int SettleRounds = 4;

}  // namespace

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
  const int tries = ctx.session.SharingRetries;
  bool baseFree = false;  // MESSAGE.CTL was seen free after the header was read
  bool postOver = false;  // and then the text file: this read came after both
  for (int round = 0;; ++round) {
    const bool found = ReadMessageText(ctx, r, conf, number, lines);
    const TextState state = found ? TextState::Whole : TextState::Missing;
    const bool open = r.File.IsOpen();
    // A text that ends at a later marker is whole, and a later marker
    // without this one is damage: posts write their texts in number order.
    if ((open && !r.AtEnd) || !ctx.session.ShareLoaded || postOver) return state;
    // The text ends with the file, or the file is missing: a post may be
    // under way. A post holds MESSAGE.CTL's lock from its header until its
    // text file is created or opened and locked, and that lock until the
    // text is written. Seen free in this order, both say that the post of
    // a header read before is over (or died, leaving the message damaged).
    if (!open && baseFree) return TextState::Missing;
    if (round == SettleRounds) return TextState::Posting;
    baseFree = dos::WaitUnlocked(base.Handle, tries);
    if (baseFree && open && dos::WaitUnlocked(r.File.Handle, tries)) {
      if (!r.File.GrewPastEnd()) return state;
      postOver = true;
    }
    CloseMessageText(ctx, r);  // read it again, from the file's start
  }
}

}  // namespace kavel
