/*
 * Sends a conference's welcome file to the caller line by line, paged or plain, and reports
 * whether one could be opened. OpenWelcome picks the file; in the paged form the loop stops for
 * AskMore between pages and waits for Enter at the end.
 */
#include "door/terminal/conference_welcome.h"

#include <string>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/data/file_access.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"

namespace kavel {

namespace {

constexpr char PageBreak = 0x05;
constexpr int PageLines = 22;
constexpr size_t LineWidth = 79;

bool OpenWelcome(Context& ctx, const Conference& conference, TextFile& file) {
  const std::string base = conference.Directory + "\\WELCOME";
  // When the .CBS file cannot be opened, a caller with ANSI still gets the .BBS one.
  if (ctx.session.CallerHasAnsi && OpenText(ctx, file, base + ".CBS", TextRead).Ok())
    return true;
  return OpenText(ctx, file, base + ".BBS", TextRead).Ok();
}

}  // namespace

bool ShowConferenceWelcome(Context& ctx, const Conference& conference, WelcomeForm form) {
  TextFile file;
  if (!OpenWelcome(ctx, conference, file)) return false;
  const bool paged = form == WelcomeForm::Paged;
  SendText(ctx, paged ? "\x1b[2J" : "\r\n");

  bool stopped = false;
  int count = 0;
  std::string line;
  while (file.ReadLine(line)) {
    const bool pageBreak = !line.empty() && line[0] == PageBreak;
    if (paged && (pageBreak || count > PageLines)) {
      if (!AskMore(ctx)) {
        stopped = true;
        break;
      }
      count = 0;
    }
    // The mark's whole line is dropped, in the plain form too, and does not count towards the
    // page.
    if (pageBreak) continue;
    if (line.size() > LineWidth) line.resize(LineWidth);
    SendText(ctx, line + "\r\n");
    ++count;
  }
  CloseText(ctx, file);
  if (paged && !stopped) WaitEnter(ctx);
  return true;
}

}  // namespace kavel
