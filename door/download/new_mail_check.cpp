/*
 * Shows a table of the messages waiting in each conference, with totals below it. The counting is
 * done by the selection code, which reports to MailCount as a listener; MailCount turns the
 * reports into rows, adds up the numbers and pauses when the screen is full. An aborted count
 * shows no totals.
 */
#include "door/download/new_mail_check.h"

#include <string>

#include "door/core/context.h"
#include "door/data/node_activity.h"
#include "door/download/mail_scan.h"
#include "door/download/message_selection.h"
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

// The check's table, its paging and its totals.
class MailCount final : public SelectionListener {
 public:
  explicit MailCount(Context& ctx) : ctx_(ctx) {}

  void ConferenceStarts(const Conference& conf) override {
    const ColourTable& c = ctx_.session.Colours;
    if (!headShown_) {
      SendText(ctx_, " \r\n" + c.ColourText + "  Num Net/Conference    Flags Personal   Total\r\n" +
                         RepeatChar(46, '\xC4') + "\r\n");
      headShown_ = true;
    }
    SendText(ctx_, c.ColourValue + PadLeft(NumberText(conf.Number), 5) + "  " + conf.NetId + "/" + conf.Name +
                       "  " + std::string(ScanModeText(conf.ScanMode)) + "  ");
    lineOpen_ = true;
  }

  // A conference that was scanned but had nothing gets only a "\r", so the next row is written
  // over it. It adds nothing to lines_, and lineOpen_ stays set so that ShowTotals can wipe the
  // last such row.
  void ConferenceEnds(const Conference& conf, const ConferenceTally& tally) override {
    total_ += tally.Taken;
    personal_ += tally.Personal;
    if (tally.Taken > 0) {
      SendText(ctx_, PadLeft(NumberText(tally.Personal), 8) + PadLeft(NumberText(tally.Taken), 8) + "\r\n");
      ++lines_;
      lineOpen_ = false;
    } else if (conf.ScanMode != 0) {
      SendText(ctx_, "\r");
    } else {
      SendText(ctx_, "Area skipped\r\n");
      ++lines_;
      lineOpen_ = false;
    }
  }

  // Pauses after a full screen, or from 20 lines on at the last entry, so the rows can be read
  // before the totals push them up. False means the caller wants no more.
  bool EntryDone(bool lastEntry) override {
    if (lines_ > 22 || (lastEntry && lines_ >= 20)) {
      SendText(ctx_, std::string(ClearLine));
      lineOpen_ = false;
      if (!AskMore(ctx_)) {
        SendText(ctx_, std::string(ClearLine));
        return false;
      }
      lines_ = 0;
    }
    return true;
  }

  void ShowTotals() {
    const ColourTable& c = ctx_.session.Colours;
    if (lineOpen_) SendText(ctx_, std::string(ClearLine));
    if (total_ > 0) {
      size_t width = NumberText(total_).size();
      SendText(ctx_, "\r\n" + c.ColourText + "Personal: " + Messages(personal_, width) + "\r\n" +
                         "   Total: " + Messages(total_, width) + "\r\n");
    } else {
      SendText(ctx_, "\r\n" + c.ColourBold + c.ColourRed +
                         "SORRY: No new messages are available for downloading at this time.\r\n");
    }
  }

 private:
  Context& ctx_;
  // Begins at 2 to allow for the heading: the first pause comes after 21 rows, later ones after
  // 23.
  int lines_ = 2;
  uint32_t total_ = 0, personal_ = 0;
  bool headShown_ = false;
  bool lineOpen_ = false;
};

}  // namespace

void NewMailCheck(Context& ctx) {
  WriteLog(ctx, "N)ew mail");
  SetNodeActivity(ctx, "NEW MAIL");
  MailCount count(ctx);
  if (CountNewMessages(ctx, count).End == SelectionEnd::Aborted) {
    const ColourTable& c = ctx.session.Colours;
    SendText(ctx, "\r\n\r\n" + c.ColourBold + c.ColourRed + "Mail check aborted by user\r\n");
    return;
  }
  count.ShowTotals();
}

}  // namespace kavel
