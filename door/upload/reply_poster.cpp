#include "door/upload/reply_poster.h"

#include <vector>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/core/version.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/duplicate_index.h"
#include "door/data/joins.h"
#include "door/data/message_base.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "door/upload/reply_long_fields.h"
#include "door/upload/reply_reader.h"

namespace kavel {

namespace {


bool StartsWithUpper(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && UpperText(text.substr(0, prefix.size())) == prefix;
}

uint8_t Flags(const Context& ctx) { return ctx.conferences.CurrentFlags; }

// Step 2: public-only, read-only and private-only conferences.
void ApplyConferenceRules(Context& ctx, uint8_t& privacy) {
  ReplyState& r = ctx.replies;
  const bool notices = ctx.session.Opt.PrivacyNotices;
  if ((Flags(ctx) & FlagPublicOnly) && privacy == PrivacyPrivate) {
    if (notices || !r.ReplyNote.empty()) {
      RedLine(ctx, "Public only conference -- privacy flag changed to (Public)");
      privacy = PrivacyPublic;
    } else {
      r.ReplyNote = "Cannot post private messages in a public messages only conference";
    }
  }
  if ((Flags(ctx) & FlagReadOnly) && !ctx.board.IsSysop) {
    if (!r.ReplyNote.empty())
      RedLine(ctx, "Cannot post messages in a read only conference");
    else
      r.ReplyNote = "Cannot post messages in a read only conference";
  }
  if ((Flags(ctx) & FlagPrivateOnly) && privacy != PrivacyPrivate) {
    if (notices || !r.ReplyNote.empty()) {
      RedLine(ctx, "Private only conference -- privacy flag changed to (Private)");
      privacy = PrivacyPrivate;
    } else {
      r.ReplyNote = "Cannot post public messages in a private messages only conference";
    }
  }
}

// Step 3: "MM-DD-YY" and "HH:MM" in the host's form.
void SetDateAndTime(Context& ctx) {
  ReplyState& r = ctx.replies;
  std::string date = r.Header.Date;
  std::string time = r.Header.Time;
  if (date[0] == '0') date[0] = ' ';
  date[2] = date[5] = '-';
  if (time[0] == '0') time[0] = ' ';
  r.NewHeader.Date = date;
  r.NewHeader.Time = time;
  r.NewHeader.DayOfWeek = WeekdayOf(date);
}

// Whether message `number` still has its text.
bool HasText(Context& ctx, const Conference& conf, uint16_t number) {
  MessageTextReader reader;
  std::vector<std::string> lines;
  bool found = ReadMessageText(ctx, reader, conf, number, lines);
  CloseMessageText(ctx, reader);
  return found;
}

// Step 14: a live record with the same From, To, Subject, date and time.
// A match whose text is missing is what a post cut short between header
// and text left behind, most likely of this very reply: it is marked
// deleted, so that the reply is posted whole and readers no longer meet it.
bool IsDuplicate(Context& ctx, Conference& conf, DataFile& base) {
  uint8_t mine[MessageHeaderSize];
  EncodeMessageHeader(ctx.replies.NewHeader, mine);
  DuplicateIndex& index = ctx.replies.Duplicates[UpperText(conf.Directory)];
  SpinProgress(ctx);
  RefreshDuplicateIndex(ctx, index, base, [&ctx] { SpinProgressByTime(ctx); });
  const std::vector<uint32_t>* candidates = DuplicateCandidates(index, mine);
  if (!candidates) return false;
  const uint16_t low = static_cast<uint16_t>(StoredNumber(index.First.data()));
  for (uint32_t i : *candidates) {
    uint8_t rec[MessageHeaderSize];
    IoErrorFatal(ctx, base.ReadRecord(i, rec), base.Path);
    if (StoredDeleted(rec) || !SameTextFields(rec, mine)) continue;
    if (HasText(ctx, conf, static_cast<uint16_t>(low + i))) return true;
    MarkDeletedInPlace(rec);
    IoErrorFatal(ctx, base.WriteRecord(i, rec), base.Path);
  }
  return false;
}

// Steps 13 and 14; true when the reply may go on.
bool PassesDuplicateCheck(Context& ctx, Conference& conf) {
  ReplyState& r = ctx.replies;
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  if (s.Opt.ExpressDupScan && !r.FirstReplyOfPacket) return true;
  SendText(ctx, c.ColourText + "Checking for duplicate messages... ");
  DataFile base;
  OpenData(ctx, base, MessageHeaderSize, conf.Directory, KindMessageCtl, OpenExisting, OnFailure::Fatal);
  DataFileCloser closer(ctx, base);
  if (IsDuplicate(ctx, conf, base)) {
    SendText(ctx, "\x1B[80D\x1B[K" + c.ColourBold + c.ColourRed +
                      "Message not posted as it has been identified as a duplicate\r\n");
    WriteLog(ctx, "Duplicate");
    return false;
  }
  SendText(ctx, "\x1B[80D\x1B[K");
  r.FirstReplyOfPacket = false;
  if (s.Opt.ExpressDupScan)
    SendText(ctx, c.ColourBold + c.ColourYellow + "Express duplicate scan activated\r\n");
  return true;
}

// Step 15.
void ChargeNetmail(Context& ctx) {
  ReplyState& r = ctx.replies;
  const ColourTable& c = ctx.session.Colours;
  if (!(Flags(ctx) & FlagNetmail) || !r.ReplyNote.empty()) {
    r.SkipAddressLine = false;
    return;
  }
  const auto net = static_cast<uint16_t>(r.NewHeader.Net);
  const auto node = static_cast<uint16_t>(r.NewHeader.Node);
  SendText(ctx, c.ColourText + "Net/Node: " + c.ColourValue + ZeroPad(NumberText(net), 3) + "/" +
                    ZeroPad(NumberText(node), 3) + c.ColourText + " Cost: " + c.ColourValue);
  if (net != ctx.board.OwnNet || ctx.board.ChargeAllNetmail) {
    ++r.NetmailCreditsUsed;
    SendText(ctx, "1 credit\r\n");
  } else {
    SendText(ctx, "No charge\r\n");
  }
}

// A "." command the caller may not send, or an origin line the caller did
// not get from the network, is disarmed with "*".
void DisarmLine(Context& ctx, std::string& line) {
  if (line.empty() || line[0] != '.') return;
  if (StartsWithUpper(line, ".ORIGIN:")) {
    line[0] = '*';
    return;
  }
  if (!(Flags(ctx) & FlagNetmail) || ctx.board.IsSysop || line.size() < 3) return;
  const std::string code = UpperText(line.substr(1, 2));
  uint8_t bit = code == "FA" ? NetmailFileAttach : code == "FR" ? NetmailFileRequest
                : code == "DX" ? NetmailDirect : 0;
  if (bit != 0 && !(ctx.board.NetmailRights & bit)) line[0] = '*';
}

// Step 17: the text lines after the marker.
std::vector<std::string> ReplyText(Context& ctx) {
  ReplyState& r = ctx.replies;
  std::vector<std::string> lines;
  lines.push_back(";rep:" + std::to_string(static_cast<int32_t>(ctx.hostUser.UserStamp)) + ",0");
  if (!r.ReplyNote.empty()) {
    lines.push_back("[KAVEL: " + r.ReplyNote + "]");
    lines.emplace_back();
  }
  bool tearSeen = false;
  bool first = true;
  uint16_t left = r.TextBlocks;
  for (;;) {
    bool atEnd = false;
    std::string line = NextReplyLine(ctx, left, atEnd);
    if (atEnd && line.empty()) break;
    const bool skip = first && r.SkipAddressLine;
    first = false;
    if (!skip) {
      DisarmLine(ctx, line);
      line = CleanReplyLine(ctx, line, tearSeen);
      if (!(line.empty() && tearSeen)) lines.push_back(std::move(line));
    }
    if (atEnd) break;
  }
  if (ctx.session.Opt.DoorTagline && !ctx.conferences.NetStatusConference) {
    if (!tearSeen) lines.emplace_back("---");
    std::string tag = " \xFE " + std::string(DoorNameAndVersion) + " ";
    lines.push_back(CleanReplyLine(ctx, tag, tearSeen));
  }
  return lines;
}

// Steps 8-10; false when the reply is dropped.
bool SetNames(Context& ctx) {
  ReplyState& r = ctx.replies;
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  const bool netStatus = ctx.conferences.NetStatusConference;

  std::string from = TrimRight(r.Header.From);
  if (netStatus || (ctx.config.NetStatusCaller && !r.ReplyNote.empty())) {
    from = ProperName(r.HasFromLine ? r.FromLine : from);
  } else {
    if (UpperText(from) != s.CallerToName || (r.HasFromLine && !NamesCaller(ctx, r.FromLine))) {
      RedLine(ctx, "Cannot post message because it is not from the user online");
      WriteLog(ctx, "Identity crisis");
      return false;
    }
    from = s.CallerName;
  }
  r.NewHeader.From = from;
  if (netStatus)
    SendText(ctx, c.ColourReset + from + (r.NewHeader.Privacy == PrivacyPrivate ? " -> " : " => "));
  else
    SendText(ctx, c.ColourText + "    From: " + c.ColourValue + from + "\r\n");

  std::string to = ProperName(r.Addressee == "SYSOP" && !r.RemoteAddressee ? ctx.config.SysopName
                                                                          : r.Addressee);
  if (!to.empty() && to[0] == ToEveryoneMark && !ctx.board.IsSysop) to = "All";
  r.NewHeader.To = to;
  if (netStatus)
    SendText(ctx, to + " (");
  else
    SendText(ctx, c.ColourText + "      To: " + c.ColourValue + to + "\r\n");

  const std::string& subject = r.Subject;
  r.NewHeader.Subject = subject;
  if (netStatus)
    SendText(ctx, subject + ")\r\n");
  else
    SendText(ctx, c.ColourText + " Subject: " + c.ColourValue + subject + "\r\n");
  return true;
}

}  // namespace

void PostReply(Context& ctx, Conference* conference) {
  ReplyState& r = ctx.replies;
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  MessageHeader& h = r.NewHeader;

  const char status = r.Header.Status;
  uint8_t privacy = (status == '*' || status == '+') ? PrivacyPrivate
                    : s.Host.MarkNewPublic          ? PrivacyPublicMarked
                                                    : PrivacyPublic;
  ApplyConferenceRules(ctx, privacy);
  SetDateAndTime(ctx);

  uint16_t reference = r.Reference;
  if (!r.ReplyNote.empty()) {
    RedLine(ctx, r.ReplyNote);
    conference = FindConference(ctx, ctx.conferences.SysopConference);
    SetCurrentConference(ctx, conference);
    privacy = PrivacyPrivate;
    reference = 0;
    if (!conference) {
      // Without the sysop's conference there is nowhere to divert to.
      RedLine(ctx, "SORRY: The Sysop's conference does not exist -- message not posted");
      WriteLog(ctx, "No Sysop conference for a diverted message");
      SkipReplyText(ctx);
      return;
    }
  }
  Conference& conf = *conference;
  h.Privacy = privacy;

  if (!ctx.conferences.NetStatusConference)
    SendText(ctx, c.ColourText + "Msg Conf: " + c.ColourValue + "(" + NumberText(conf.Number) +
                      ") " + conf.NetId + "/" + conf.Name + " " +
                      (privacy == PrivacyPrivate ? "(Private Msg) " : "") + "\r\n");
  const std::string toField = (r.LongTo ? r.Addressee : r.Header.To).substr(0, 16);
  const std::string subjectField = (r.LongSubject ? r.Subject : r.Header.Subject).substr(0, 16);
  WriteLog(ctx, "[" + conf.NetId + "/" + TrimRight(conf.Name) + "] To [" +
                    PadRight(ProperName(toField), 16).substr(0, 16) + "] Subj [" +
                    PadRight(subjectField, 16) + "]");

  if (conf.State == NotJoined) JoinConference(ctx, conf);
  if (conf.State == JoinPending) {
    RedLine(ctx, "Cannot post message because the Sysop must approve access");
    WriteLog(ctx, "Banned user");
    SkipReplyText(ctx);
    return;
  }

  if (!SetNames(ctx)) {
    SkipReplyText(ctx);
    return;
  }

  // Other nodes may have posted since start-up.
  OpenConferenceBase(ctx, conf);
  if (reference != 0 && (reference < conf.Low || reference > conf.High)) {
    RedLine(ctx, "Invalid reference number: " + NumberText(reference));
    reference = 0;
  }

  if (StartsWithUpper(h.Subject, "NE:") && r.ReplyNote.empty()) {
    h.Subject.erase(0, 3);
    h.Status |= StatusMailed;
    r.ReplyNote = "Message marked (MAILED) so that MBAG does not process it";
  }
  if (ctx.board.IsSysop) h.Status |= StatusSysopRead;

  if (!PassesDuplicateCheck(ctx, conf)) {
    SkipReplyText(ctx);
    return;
  }
  ChargeNetmail(ctx);

  h.ReplyTo = reference;
  std::vector<std::string> lines = ReplyText(ctx);
  AppendMessage(ctx, conf, h, lines, reference, nullptr, &r.RepliesPosted);

  if (reference != 0)
    SendText(ctx, c.ColourText + "Linking reply chain... Reference: " + c.ColourValue +
                      NumberText(reference) + "\r\n");
  if (conf.ScanMode == 0) {
    conf.ScanMode = 1;
    SaveConferenceSettings(ctx);
  }
}

}  // namespace kavel
