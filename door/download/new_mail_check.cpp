/*
 * Walks the conference table and counts, for each joined conference with mail above its last-read
 * pointer, the messages that SelectMessage accepts from a HeaderScan. One row is shown per
 * conference, followed by the totals. An abort key leaves at once without totals, while declining
 * the More prompt ends the walk but still shows the totals reached so far.
 */
#include "door/download/new_mail_check.h"

#include <string>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/data/node_activity.h"
#include "door/download/mail_scan.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"

namespace kavel {

namespace {

constexpr std::string_view ClearLine = "\x1b[80D\x1b[K";

std::string Messages(uint32_t n, size_t width) {
  return PadLeft(NumberText(n), width) + " message" + (n == 1 ? "" : "s");
}

}  // namespace

void NewMailCheck(Context& ctx) {
  WriteLog(ctx, "N)ew mail");
  SetNodeActivity(ctx, "NEW MAIL");
  const ColourTable& c = ctx.session.Colours;
  // Lines shown since the last pause, compared with the limits at the end of the loop.
  int lines = 2;
  uint32_t total = 0, personalTotal = 0;
  bool headShown = false;
  // True while a row has no line end, so the next row or ClearLine can still replace it.
  bool lineOpen = false;

  auto& entries = ctx.conferences.Entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    Conference& conf = entries[i];
    SetCurrentConference(ctx, &conf);
    if (conf.State == Joined && conf.LastRead < conf.High) {
      if (!headShown) {
        SendText(ctx, " \r\n" + c.ColourText + "  Num Net/Conference    Flags Personal   Total\r\n" +
                          RepeatChar(46, '\xC4') + "\r\n");
        headShown = true;
      }
      SendText(ctx, c.ColourValue + PadLeft(NumberText(conf.Number), 5) + "  " + conf.NetId + "/" +
                        conf.Name + "  " + std::string(ScanModeText(conf.ScanMode)) + "  ");
      lineOpen = true;

      if (conf.LastRead < conf.Low) conf.LastRead = conf.Low;
      uint32_t count = 0, personal = 0;
      {
        HeaderScan scan(ctx, conf);
        scan.Start(conf.LastRead);
        MessageHeader h;
        // Scan mode 0 reads no header, so count stays 0 and the row ends as skipped.
        while (conf.ScanMode != 0 && scan.Next(h)) {
          if (ScanAbortKey(ctx)) {
            scan.Close();
            SetCurrentConference(ctx, nullptr);
            SendText(ctx, "\r\n\r\n" + c.ColourBold + c.ColourRed + "Mail check aborted by user\r\n");
            return;
          }
          if (!SelectMessage(ctx, conf, h)) continue;
          ++count;
          // Only mail to the caller by name is personal here; 0x15 mail is
          // counted in the total.
          if (ToCallerByName(ctx, h)) ++personal;
        }
      }
      total += count;
      personalTotal += personal;
      if (count > 0) {
        SendText(ctx, PadLeft(NumberText(personal), 8) + PadLeft(NumberText(count), 8) + "\r\n");
        ++lines;
        lineOpen = false;
      } else if (conf.ScanMode != 0) {
        // Nothing selected: the cursor returns to the start and the next row is printed over this
        // one.
        SendText(ctx, "\r");
      } else {
        SendText(ctx, "Area skipped\r\n");
        ++lines;
        lineOpen = false;
      }
    }

    // Tested for conferences without a row too, because the last entry may not be joined. From the
    // starting value 2, the 21st row makes 23 and pauses; at the last entry 20 is enough, which
    // leaves room for the totals.
    bool last = i + 1 == entries.size();
    if (lines > 22 || (last && lines >= 20)) {
      SendText(ctx, std::string(ClearLine));
      lineOpen = false;
      if (!AskMore(ctx)) {
        SendText(ctx, std::string(ClearLine));
        break;
      }
      lines = 0;
    }
  }
  SetCurrentConference(ctx, nullptr);
  if (lineOpen) SendText(ctx, std::string(ClearLine));

  if (total > 0) {
    // Personal can't exceed the total, so the total's width aligns both: 7 of 120 is padded to
    // three places.
    size_t width = NumberText(total).size();
    SendText(ctx, "\r\n" + c.ColourText + "Personal: " + Messages(personalTotal, width) + "\r\n" +
                      "   Total: " + Messages(total, width) + "\r\n");
  } else {
    SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed +
                      "SORRY: No new messages are available for downloading at this time.\r\n");
  }
}

}  // namespace kavel
