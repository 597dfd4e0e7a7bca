/*
 * Takes an upload's replies from their source to the caller's accounts. ReadReplies opens the
 * reply file and hands it to PostReplies, which passes every reply to TakeReply while the counts
 * gather in one UploadJob. SettleUploadAccounts then turns those counts into caller counters, time
 * bank credits and netmail charges. Its Pending flag must be raised before the first reply, and it
 * travels with the accounts when a CallEnding cuts the upload short. CleanReplyLine stands apart
 * from that path and filters a single text line.
 */
#include "door/upload/reply_reader.h"

#include <optional>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/file_paths.h"
#include "door/data/host_users.h"
#include "door/records/message_header.h"
#include "door/records/qwk_format.h"
#include "door/records/text_helpers.h"
#include "door/terminal/output.h"
#include "door/upload/reply_file.h"
#include "door/upload/reply_poster.h"
#include "door/upload/reply_source.h"
#include "door/upload/upload_job.h"

namespace kavel {

namespace {

constexpr size_t LongestLine = 255;

}  // namespace

void SettleUploadAccounts(Context& ctx, UploadAccounts& accounts) {
  if (!accounts.Pending) return;
  // Cleared first: a fatal error in here must not have log-off count the
  // same replies again. Both records are written before anything is shown,
  // so that a hang-up noticed while showing loses no credit.
  accounts.Pending = false;
  const UploadAccounts& r = accounts;
  const ColourTable& c = ctx.session.Colours;
  HostUser& user = ctx.hostUser;

  ctx.control.MsgsUploaded += r.RepliesPosted;
  WriteCallerRecord(ctx);

  uint32_t credit = 0;
  const TimeBankRates& bank = ctx.session.TimeBank;
  if (bank.BankOn) {
    // The comparison comes first because the subtraction is unsigned: deposits already above the
    // cap would wrap to a huge room instead of 0.
    uint32_t room = user.BankDeposits < bank.DepositCap ? bank.DepositCap - user.BankDeposits : 0;
    // The rate is in hundredths of a credit, rounded to the nearest whole: 3 replies at 50 give
    // (150 + 50) / 100 = 2, one reply at 49 gives 0.
    credit = (static_cast<uint32_t>(r.RepliesPosted) * bank.DepositPerReply + 50) / 100;
    if (credit > room) credit = room;
    // BankCredits is 16 bits wide, so the deposit is cut to what still fits; the caller is then
    // shown the cut figure.
    if (credit > 65535u - user.BankCredits) credit = 65535u - user.BankCredits;
    user.BankCredits = static_cast<uint16_t>(user.BankCredits + credit);
    user.BankDeposits = static_cast<uint16_t>(user.BankDeposits + credit);
  }
  const uint16_t used = r.NetmailCreditsUsed;
  if (used > 0) {
    // The balance stops at 0 when more was used than is left, while NetmailUsed still grows by the
    // full amount.
    user.NetmailCredits = user.NetmailCredits >= used ? user.NetmailCredits - used : 0;
    user.NetmailUsed = static_cast<uint16_t>(user.NetmailUsed + used);
  }
  PutHostUser(ctx);

  if (credit > 0)
    SendText(ctx, c.ColourText + "Depositing " + c.ColourValue + NumberText(credit) + c.ColourText + " credit" +
                      (credit == 1 ? "" : "s") + " into time bank account\r\n");
  if (used > 0)
    SendText(ctx, c.ColourText + "Withdrawing " + c.ColourValue + NumberText(used) + c.ColourText +
                      " netmail credit" + (used == 1 ? "" : "s") + " from main account\r\n");
}

UploadOutcome ReadReplies(Context& ctx, UploadTally* tally) {
  const DoorConfig& cfg = ctx.config;
  SendText(ctx, "\r\n");

  const std::string path = PacketFilePath(ctx, cfg.BoardId + ".MSG");
  ReplyFile reader(ctx);
  if (!reader.Open(path, cfg.BoardId)) {
    const ColourTable& c = ctx.session.Colours;
    SendText(ctx, c.ColourBold + c.ColourRed + "Incorrect header in " + c.ColourValue +
                      cfg.BoardId + ".MSG" + "\r\n");
    return UploadOutcome::Failed;
  }
  // A single block is the header alone, so there is nothing to post and no account to settle.
  if (reader.Blocks() == 1) {
    RedLine(ctx, "Received a dummy packet with no messages");
    reader.Close();
    return UploadOutcome::Done;
  }
  PostReplies(ctx, reader, tally);
  return UploadOutcome::Done;
}

void PostReplies(Context& ctx, ReplySource& source, UploadTally* tally) {
  UploadJob upload;
  // Raised before anything is posted; without it neither the settling below nor the one at log-off
  // would do anything.
  upload.Accounts.Pending = true;
  try {
    while (std::optional<Reply> reply = source.NextReply())
      TakeReply(ctx, upload, source.Text(), std::move(*reply));
    source.Finish();
    ShowReplySeparator(ctx);
    upload.Tally.Posted = upload.Accounts.RepliesPosted;
    if (tally) *tally = upload.Tally;
    SettleUploadAccounts(ctx, upload.Accounts);
  } catch (CallEnding& ending) {
    // The call ends in the middle of the upload: log-off settles what
    // was posted, once the stack has unwound.
    ending.Unsettled = upload.Accounts;
    // Rethrows the same object, now carrying the accounts. If the ending came from inside
    // SettleUploadAccounts, Pending is already false in the copy and a second settling returns at
    // once.
    throw;
  }
}

std::string CleanReplyLine(const Conference& conference, std::string_view line, bool& tearSeen) {
  // Tested on the line as it came, before any filtering. The flag is only ever set here, so the
  // caller has to clear it before a new text.
  if (line == "---" || line.starts_with("___ ") || line.starts_with(" \xFE ")) tearSeen = true;
  const bool sevenBit = (conference.Flags & FlagSevenBit) != 0;

  // End-of-file characters go in a pass of their own, so that the look-ahead for '[' below sees
  // the character that will really follow.
  std::string kept;
  kept.reserve(line.size());
  for (char c : line)
    if (c != '\x1A') kept += c;

  std::string out;
  out.reserve(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    char c = kept[i];
    const bool bracketNext = i + 1 < kept.size() && kept[i + 1] == '[';
    if (bracketNext) {
      // Readers disarm colour sequences; a full-character conference gets
      // them back, a 7-bit one gets them disarmed.
      if (!sevenBit && (c == '`' || c == '\xF9' || c == '\xFA')) c = '\x1B';
      else if (sevenBit && c == '\x1B') c = '`';
    }
    c = FilterQwkChar(c, sevenBit);
    if (c == '\t') {
      // Fills up to the next multiple of 8 in the output: after 3 characters 5 blanks, after 8
      // another 8.
      out.append(8 - out.size() % 8, ' ');
    } else {
      out += c;
    }
  }
  // Cut only now, because expanded tabs can make the line longer than it came in.
  if (out.size() > LongestLine) out.resize(LongestLine);
  return out;
}

uint8_t WeekdayOf(std::string_view date) { return DayOfWeek(date); }

}  // namespace kavel
