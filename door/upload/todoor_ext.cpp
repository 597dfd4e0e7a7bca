#include "door/upload/todoor_ext.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/file_access.h"
#include "door/data/joins.h"
#include "door/records/text_helpers.h"
#include "door/terminal/conference_welcome.h"
#include "door/terminal/output.h"
#include "platform/dos.h"

namespace kavel {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The blank-separated words of a line.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && Blank(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !Blank(line[end])) ++end;
    // Blanks at the end of a line leave `end` equal to `at`, so no empty word is added.
    if (end > at) words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// A conference number of digits only.
bool ReadNumber(const std::string& text, uint16_t& number) {
  // Five digits come to 99999 at most, which fits the 32-bit value before it is compared. On
  // failure `number` keeps its old value.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int32_t n = TextNumber(text);
  if (n >= NoConference) return false;
  number = static_cast<uint16_t>(n);
  return true;
}

}  // namespace

void SubscribeConference(Context& ctx, Conference& conference, uint8_t scanMode) {
  // A reader lists conferences already joined too: those only change mode.
  if (conference.State == NotJoined) {
    // When the join fails, the scan mode is left alone and nothing is saved.
    if (!JoinConference(ctx, conference)) return;
    if (ctx.session.Opt.JoinWelcome) ShowConferenceWelcome(ctx, conference, WelcomeForm::Plain);
  }
  // Checked after the join, so settings are saved only when the mode really differs.
  if (conference.ScanMode == scanMode) return;
  conference.ScanMode = scanMode;
  SaveConferenceSettings(ctx);
}

void ToDoorLine(Context& ctx, std::string_view line) {
  const std::vector<std::string> words = Words(line);
  uint16_t number = 0;
  // The word count is tested first because words[1] and words[2] are read after it; words beyond
  // the third are ignored.
  if (words.size() < 3 || UpperText(words[0]) != "AREA" || !ReadNumber(words[1], number)) return;
  const std::string mode = UpperText(words[2]);
  uint8_t scanMode = 0;
  // "area 12 g" gives conference 12 scan mode 2. D leaves the mode at 0, which below means unjoin,
  // and any other letter drops the line before the conference is looked up.
  if (mode == "A") scanMode = 3;
  else if (mode == "G") scanMode = 2;
  else if (mode == "P") scanMode = 1;
  else if (mode != "D") return;

  Conference* conference = FindConference(ctx, number);
  if (!conference) {
    const ColourTable& c = ctx.session.Colours;
    SendText(ctx, c.ColourBold + c.ColourRed + "SORRY: Conference (" + NumberText(number) +
                      ") does not exist\r\n");
    return;
  }
  if (scanMode == 0)
    UnjoinConference(ctx, *conference);
  else
    SubscribeConference(ctx, *conference, scanMode);
}

bool ReadToDoorExt(Context& ctx) {
  if (!ctx.config.Qwke) return false;
  const std::string path = ctx.session.WorkDir + "\\" + ToDoorName;
  if (!dos::FileExists(path)) return false;
  std::vector<std::string> lines;
  // A file that could not be read is not deleted, and the caller gets false as if there were none.
  if (!ReadTextLines(ctx, path, lines)) return false;
  for (const std::string& line : lines) ToDoorLine(ctx, line);
  (void)dos::DeleteFile(path);  // the work directory is emptied at log-off too
  return true;
}

}  // namespace kavel
