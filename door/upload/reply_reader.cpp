#include "door/upload/reply_reader.h"

#include <cstring>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/file_access.h"
#include "door/data/file_paths.h"
#include "door/data/host_users.h"
#include "door/records/qwk_format.h"
#include "door/records/text_helpers.h"
#include "door/terminal/output.h"
#include "door/upload/control_messages.h"
#include "door/upload/netmail.h"
#include "door/upload/reply_long_fields.h"
#include "door/upload/reply_poster.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t LongestLine = 255;

void Separator(Context& ctx) {
  const ColourTable& c = ctx.session.Colours;
  SendText(ctx, c.ColourReset + c.ColourBold + c.ColourRed + std::string(65, '\xC4') + "\r\n");
}

// Block `index` of the reply file; a partial last block is padded with
// blanks, so every block read is whole.
void ReadBlock(Context& ctx, uint32_t index, uint8_t* out) {
  ReplyState& r = ctx.replies;
  std::memset(out, ' ', ReplyBlockSize);
  size_t got = 0;
  uint16_t e = r.File.ReadAt(static_cast<uint64_t>(index) * ReplyBlockSize, out,
                             ReplyBlockSize, &got);
  if (e != 0 && got == 0) IoErrorFatal(ctx, e, r.File.Path);
}

bool IsControlAddressee(const std::string& name) {
  return name == "QMAIL" || name == "KAVEL" || name == "HUSKO" || name == "TELDO";
}

// Block 0 holds the packet name, padded with blanks.
bool HeaderMatches(Context& ctx) {
  ReplyState& r = ctx.replies;
  if (r.FileBlocks == 0) return false;
  uint8_t block[ReplyBlockSize];
  ReadBlock(ctx, 0, block);
  std::string text(reinterpret_cast<const char*>(block), ReplyBlockSize);
  return UpperText(TrimRight(text)) == ctx.config.BoardId;
}

void StartReply(ReplyState& r) {
  r.NewHeader = MessageHeader{};
  r.ReplyNote.clear();
  r.IsNetmail = r.RemoteAddressee = r.SkipAddressLine = false;
  r.LongTo = r.LongSubject = r.HasFromLine = false;
  r.FromLine.clear();
  r.Reference = 0;
  r.BlockLength = r.BlockPos = 0;
}

void HandleControlMessage(Context& ctx, Conference* conf, int32_t number) {
  ReplyState& r = ctx.replies;
  if (!conf) {
    RedLine(ctx, "SORRY: Conference (" + NumberText(number) + ") does not exist");
    return;
  }
  Separator(ctx);
  std::string subject = UpperText(r.Subject);
  if (subject == "CONFIG")
    ControlCommand(ctx, r.TextBlocks, *conf, "");
  else
    ControlCommand(ctx, 0, *conf, subject);
}

void HandleReply(Context& ctx) {
  ReplyState& r = ctx.replies;
  const Session& s = ctx.session;
  StartReply(r);
  r.Addressee = UpperText(TrimRight(r.Header.To));
  r.Subject = TrimRight(r.Header.Subject);
  if (ctx.config.Qwke) ReadLongFields(ctx);
  if (s.Opt.ReplyReferences) {
    int32_t ref = TextNumber(TrimRight(r.Header.Reference));
    r.Reference = ref > 0 && ref <= 65535 ? static_cast<uint16_t>(ref) : 0;
  }
  const int32_t number = TextNumber(TrimRight(r.Header.Number));

  Conference* conf = nullptr;
  if (number == 0 && ctx.board.MailboxesAllowed) {
    // The door keeps no mailboxes.
    r.ReplyNote = "User (" + ProperName(r.Addressee) + ") does not have a mailbox";
    r.Reference = 0;
  } else {
    if (number >= 0 && number < NoConference)
      conf = FindConference(ctx, static_cast<uint16_t>(number));
    if (!conf) r.ReplyNote = "Conference (" + NumberText(number) + ") does not exist";
  }
  SetCurrentConference(ctx, conf);

  if (IsControlAddressee(r.Addressee)) {
    HandleControlMessage(ctx, conf, number);
    return;
  }
  if (!ctx.conferences.NetStatusConference) Separator(ctx);
  if (r.ReplyNote.empty()) RouteNetmail(ctx, conf);
  PostReply(ctx, conf);
}

}  // namespace

void SettleUploadAccounts(Context& ctx) {
  ReplyState& r = ctx.replies;
  if (!r.AccountsPending) return;
  // Cleared first: a fatal error in here must not have log-off count the
  // same replies again. Both records are written before anything is shown,
  // so that a hang-up noticed while showing loses no credit.
  r.AccountsPending = false;
  const ColourTable& c = ctx.session.Colours;
  HostUser& user = ctx.hostUser;

  ctx.control.MsgsUploaded += r.RepliesPosted;
  WriteCallerRecord(ctx);

  uint32_t credit = 0;
  const TimeBankRates& bank = ctx.session.TimeBank;
  if (bank.BankOn) {
    uint32_t room = user.BankDeposits < bank.DepositCap ? bank.DepositCap - user.BankDeposits : 0;
    credit = (static_cast<uint32_t>(r.RepliesPosted) * bank.DepositPerReply + 50) / 100;
    if (credit > room) credit = room;
    if (credit > 65535u - user.BankCredits) credit = 65535u - user.BankCredits;
    user.BankCredits = static_cast<uint16_t>(user.BankCredits + credit);
    user.BankDeposits = static_cast<uint16_t>(user.BankDeposits + credit);
  }
  const uint16_t used = r.NetmailCreditsUsed;
  if (used > 0) {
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

void ReadReplies(Context& ctx) {
  ReplyState& r = ctx.replies;
  const DoorConfig& cfg = ctx.config;
  SendText(ctx, "\r\n");
  r.FirstReplyOfPacket = true;
  r.RepliesPosted = 0;
  r.NetmailCreditsUsed = 0;
  r.Duplicates.clear();

  const std::string path = PacketFilePath(ctx, cfg.BoardId + ".MSG");
  if (r.File.IsOpen()) CloseData(ctx, r.File);
  r.FileBlocks = r.NextBlock = 0;
  bool opened = OpenData(ctx, r.File, ReplyBlockSize, path, KindPath, OpenExisting, OnFailure::Report) == 0;
  if (opened) r.FileBlocks = static_cast<uint32_t>((r.File.Size() + ReplyBlockSize - 1) / ReplyBlockSize);
  if (!opened || !HeaderMatches(ctx)) {
    const ColourTable& c = ctx.session.Colours;
    SendText(ctx, c.ColourBold + c.ColourRed + "Incorrect header in " + c.ColourValue +
                      cfg.BoardId + ".MSG" + "\r\n");
    ctx.session.PacketFailed = true;
    if (opened) CloseData(ctx, r.File);
    return;
  }
  if (r.FileBlocks == 1) {
    RedLine(ctx, "Received a dummy packet with no messages");
    CloseData(ctx, r.File);
    return;
  }

  r.NextBlock = 1;
  r.AccountsPending = true;
  uint32_t badRun = 0;  // blocks in a row that were no header, reported once
  while (r.NextBlock < r.FileBlocks) {
    const uint32_t at = r.NextBlock;
    uint8_t header[ReplyBlockSize];
    ReadBlock(ctx, at, header);
    DecodeQwkHeader(header, r.Header);
    ++r.NextBlock;
    const int32_t blocks = TextNumber(TrimRight(r.Header.Blocks));
    if (blocks < 1) {
      // Not a reply's header: try the next block.
      if (badRun++ == 0)
        RedLine(ctx, "SORRY: Block " + NumberText(at) + " of " +
                         cfg.BoardId + ".MSG" + " is not a message header -- skipped");
      continue;
    }
    badRun = 0;
    if (static_cast<uint32_t>(blocks - 1) > r.FileBlocks - r.NextBlock) {
      RedLine(ctx, "SORRY: The message in block " + NumberText(at) +
                       " runs past the end of " + cfg.BoardId + ".MSG" + " -- skipped");
      break;
    }
    r.TextBlocks = static_cast<uint16_t>(blocks - 1);
    r.ReplyEnd = r.NextBlock + r.TextBlocks;
    HandleReply(ctx);
    // Whatever the handlers read, the next reply starts after this one.
    r.NextBlock = r.ReplyEnd;
    r.BlockLength = r.BlockPos = 0;
  }

  CloseData(ctx, r.File);
  (void)dos::DeleteFile(path);  // the work directory is emptied at log-off too
  Separator(ctx);
  SettleUploadAccounts(ctx);
}

std::string NextReplyLine(Context& ctx, uint16_t& blocksLeft, bool& atEnd) {
  ReplyState& r = ctx.replies;
  std::string line;
  atEnd = false;
  for (;;) {
    if (r.BlockPos >= r.BlockLength) {
      if (blocksLeft == 0 || r.NextBlock >= r.ReplyEnd || r.NextBlock >= r.FileBlocks) {
        blocksLeft = 0;
        atEnd = true;
        return line;
      }
      ReadBlock(ctx, r.NextBlock, r.Block);
      ++r.NextBlock;
      --blocksLeft;
      r.BlockPos = 0;
      r.BlockLength = ReplyBlockSize;
      if (blocksLeft == 0 || r.NextBlock >= r.ReplyEnd) {
        // The padding of the last block is no text.
        while (r.BlockLength > 0 &&
               (r.Block[r.BlockLength - 1] == ' ' || r.Block[r.BlockLength - 1] == 0))
          --r.BlockLength;
      }
      continue;
    }
    char c = static_cast<char>(r.Block[r.BlockPos++]);
    if (c == QwkLineEnd) return line;
    if (line.size() < LongestLine) line += c;
  }
}

ReplyReadPosition SaveReplyPosition(const Context& ctx) {
  const ReplyState& r = ctx.replies;
  ReplyReadPosition p;
  p.NextBlock = r.NextBlock;
  p.BlockLength = r.BlockLength;
  p.BlockPos = r.BlockPos;
  std::memcpy(p.Block, r.Block, sizeof p.Block);
  return p;
}

void RestoreReplyPosition(Context& ctx, const ReplyReadPosition& p) {
  ReplyState& r = ctx.replies;
  r.NextBlock = p.NextBlock;
  r.BlockLength = p.BlockLength;
  r.BlockPos = p.BlockPos;
  std::memcpy(r.Block, p.Block, sizeof r.Block);
}

void SkipReplyText(Context& ctx) {
  ReplyState& r = ctx.replies;
  r.NextBlock = r.ReplyEnd;
  r.BlockLength = r.BlockPos = 0;
}

std::string CleanReplyLine(Context& ctx, std::string_view line, bool& tearSeen) {
  if (line == "---" || line.starts_with("___ ") || line.starts_with(" \xFE ")) tearSeen = true;
  const bool sevenBit = (ctx.conferences.CurrentFlags & FlagSevenBit) != 0;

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
      out.append(8 - out.size() % 8, ' ');
    } else {
      out += c;
    }
  }
  if (out.size() > LongestLine) out.resize(LongestLine);
  return out;
}

uint8_t WeekdayOf(std::string_view date) { return DayOfWeek(date); }

}  // namespace kavel
