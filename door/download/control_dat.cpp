/*
 * Builds the text of CONTROL.DAT as a list of lines and hands it to WritePacketText in one go.
 * Readers find the fields by position, so an absent value still takes up a line, and the
 * conference count must agree with the number and name pairs that follow it.
 */
#include "door/download/control_dat.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/download/display_files.h"
#include "door/download/packet_text.h"
#include "door/records/text_helpers.h"
#include "door/terminal/clock.h"

namespace kavel {

namespace {

// Two-character fields keep the stamp aligned, as in "11-25-2030,14:30:45".
std::string BuildStamp(Context& ctx) {
  DateTime now = ClockNow(ctx);
  return PadLeft(NumberText(now.Month), 2) + "-" + ZeroPad(NumberText(now.Day), 2) + "-" +
         NumberText(now.Year) + "," + PadLeft(NumberText(now.Hour), 2) + ":" +
         ZeroPad(NumberText(now.Minute), 2) + ":" + ZeroPad(NumberText(now.Second), 2);
}

}  // namespace

// The pointers lead into ctx.conferences.Entries and hold only while that table is not changed.
std::vector<const Conference*> ListedConferences(const Context& ctx) {
  std::vector<const Conference*> listed;
  for (const Conference& c : ctx.conferences.Entries)
    if (!ctx.control.JoinedOnlyDat || c.State != NotJoined) listed.push_back(&c);
  return listed;
}

void WriteControlDat(Context& ctx, uint32_t messageCount, const DisplayFiles& files) {
  const DoorConfig& cfg = ctx.config;
  std::string caller = ctx.session.CallerToName.substr(0, 25);
  std::vector<std::string> lines = {
      cfg.BoardName,
      cfg.BoardCity,
      cfg.BoardPhone,
      cfg.SysopName + ", Sysop",
      "00000," + cfg.BoardId,
      BuildStamp(ctx),
      caller,
      "",
      "0",
      NumberText(messageCount),
  };

  const std::vector<const Conference*> listed = ListedConferences(ctx);
  // The format wants the count less one: 5 conferences give 4, while one and none both give 0.
  lines.push_back(NumberText(listed.empty() ? 0 : static_cast<int32_t>(listed.size()) - 1));
  for (const Conference* c : listed) {
    lines.push_back(NumberText(c->Number));
    lines.push_back(c->Name);
  }

  // A skipped file and a missing one both leave an empty line.
  lines.push_back(files.Welcome == DisplayFileResult::Added ? "WELCOME" : "");
  lines.push_back(files.News == DisplayFileResult::Added ? "NEWS" : "");
  lines.push_back(files.Goodbye == DisplayFileResult::Added ? "GOODBYE" : "");
  WritePacketText(ctx, ControlDatName, lines);
}

}  // namespace kavel
