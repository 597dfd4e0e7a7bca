/*
 * Takes one reply from its header and text to a stored message, a control command or a refusal.
 * TakeReply finds the conference and the route, and PostReply applies the conference's rules,
 * checks the sender, looks for a duplicate, charges netmail and appends. A note carries the reason
 * a reply cannot go where it was sent: set before PostReply picks its conference, it diverts the
 * reply to the sysop's conference and is written at the top of the text. Credits, counts and
 * duplicate indexes are kept in the UploadJob across replies.
 */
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
#include "door/data/message_text.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "door/upload/control_messages.h"
#include "door/upload/netmail.h"
#include "door/upload/reply_long_fields.h"
#include "door/upload/reply_reader.h"
#include "door/upload/reply_source.h"
#include "door/upload/upload_job.h"

namespace kavel {

namespace {

// The prefix must be given in upper case, since only the text is converted.
bool StartsWithUpper(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && UpperText(text.substr(0, prefix.size())) == prefix;
}

// One reply being posted: what the poster decides on the way, the note
// that diverts it to the sysop among them.
struct Post {
  Context& ctx;
  UploadJob& upload;
  ReplyText& text;
  const Reply& reply;
  MessageHeader header;
  std::string note;  // at most 79 characters
  bool remoteAddressee = false;
  bool skipAddressLine = false;
};

// Public-only, read-only and private-only conferences; `flags` are the
// reply's conference's (none when it does not exist).
void ApplyConferenceRules(Post& p, uint8_t flags, uint8_t& privacy) {
  Context& ctx = p.ctx;
  const bool notices = ctx.session.Opt.PrivacyNotices;
  if ((flags & FlagPublicOnly) && privacy == PrivacyPrivate) {
    // A reply already on its way to the sysop keeps its first note; later rules only show their
    // message. Without a note, the privacy notices option decides between changing the flag and
    // diverting the reply.
    if (notices || !p.note.empty()) {
      RedLine(ctx, "Public only conference -- privacy flag changed to (Public)");
      privacy = PrivacyPublic;
    } else {
      p.note = "Cannot post private messages in a public messages only conference";
    }
  }
  if ((flags & FlagReadOnly) && !ctx.board.IsSysop) {
    if (!p.note.empty())
      RedLine(ctx, "Cannot post messages in a read only conference");
    else
      p.note = "Cannot post messages in a read only conference";
  }
  // Tested as "not private" so that both public values, marked or not, are caught.
  if ((flags & FlagPrivateOnly) && privacy != PrivacyPrivate) {
    if (notices || !p.note.empty()) {
      RedLine(ctx, "Private only conference -- privacy flag changed to (Private)");
      privacy = PrivacyPrivate;
    } else {
      p.note = "Cannot post public messages in a private messages only conference";
    }
  }
}

// "MM-DD-YY" and "HH:MM" in the host's form.
void SetDateAndTime(Post& p) {
  std::string date = p.reply.Date;
  std::string time = p.reply.Time;
  // "01/05/95" becomes " 1-05-95". The separators are set by index, so the date must hold at least
  // six characters.
  if (date[0] == '0') date[0] = ' ';
  date[2] = date[5] = '-';
  if (time[0] == '0') time[0] = ' ';
  p.header.Date = date;
  p.header.Time = time;
  p.header.DayOfWeek = WeekdayOf(date);
}

// Whether message `number` still has its text.
bool HasText(Context& ctx, const Conference& conf, uint16_t number) {
  MessageTextReader reader;
  std::vector<std::string> lines;
  bool found = ReadMessageText(ctx, reader, conf, number, lines);
  CloseMessageText(ctx, reader);
  return found;
}

// A live record with the same From, To, Subject, date and time.
// A match whose text is missing is what a post cut short between header
// and text left behind, most likely of this very reply: it is marked
// deleted, so that the reply is posted whole and readers no longer meet it.
bool IsDuplicate(Post& p, Conference& conf, DataFile& base) {
  Context& ctx = p.ctx;
  uint8_t mine[MessageHeaderSize];
  // Encoded first so that both sides are compared in their stored form; names, subject, date and
  // time must be in the header by now.
  EncodeMessageHeader(p.header, mine);
  // Held in the upload job by directory, so that later replies to the same conference find the
  // index again; upper case makes differently spelled paths share one.
  DuplicateIndex& index = p.upload.Duplicates[UpperText(conf.Directory)];
  SpinProgress(ctx);
  RefreshDuplicateIndex(ctx, index, base, [&ctx] { SpinProgressByTime(ctx); });
  const std::vector<uint32_t>* candidates = DuplicateCandidates(index, mine);
  if (!candidates) return false;
  // Candidates are record positions counted from the first message: with a first number of 101,
  // position 4 is message 105.
  const uint16_t low = static_cast<uint16_t>(StoredNumber(index.First.data()));
  for (uint32_t i : *candidates) {
    uint8_t rec[MessageHeaderSize];
    IoErrorFatal(ctx, base.ReadRecord(i, rec), base.Path);
    // A candidate is only a possible match, so the record itself is read and its fields compared.
    if (StoredDeleted(rec) || !SameTextFields(rec, mine)) continue;
    if (HasText(ctx, conf, static_cast<uint16_t>(low + i))) return true;
    MarkDeletedInPlace(rec);
    IoErrorFatal(ctx, base.WriteRecord(i, rec), base.Path);
  }
  return false;
}

// True when the reply may go on.
bool PassesDuplicateCheck(Post& p, Conference& conf, DataFile& base) {
  Context& ctx = p.ctx;
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  // With the express option the check ends for the packet once one reply has passed; a duplicate
  // leaves the flag set, so the next reply is checked as well.
  if (s.Opt.ExpressDupScan && !p.upload.FirstReplyOfPacket) return true;
  SendText(ctx, c.ColourText + "Checking for duplicate messages... ");
  if (IsDuplicate(p, conf, base)) {
    // The escape codes move the cursor back and clear the line, so the result takes the place of
    // "Checking for duplicate messages...".
    SendText(ctx, "\x1B[80D\x1B[K" + c.ColourBold + c.ColourRed +
                      "Message not posted as it has been identified as a duplicate\r\n");
    WriteLog(ctx, "Duplicate");
    return false;
  }
  SendText(ctx, "\x1B[80D\x1B[K");
  p.upload.FirstReplyOfPacket = false;
  if (s.Opt.ExpressDupScan)
    SendText(ctx, c.ColourBold + c.ColourYellow + "Express duplicate scan activated\r\n");
  return true;
}

// A netmail costs a credit, unless it stays in the board's own net and
// only other nets are charged.
void ChargeNetmail(Post& p, const Conference& conf) {
  Context& ctx = p.ctx;
  const ColourTable& c = ctx.session.Colours;
  // A message that carries a note costs nothing, and its first line is kept as text even when the
  // route wanted it skipped.
  if (!(conf.Flags & FlagNetmail) || !p.note.empty()) {
    p.skipAddressLine = false;
    return;
  }
  const auto net = static_cast<uint16_t>(p.header.Net);
  const auto node = static_cast<uint16_t>(p.header.Node);
  SendText(ctx, c.ColourText + "Net/Node: " + c.ColourValue + ZeroPad(NumberText(net), 3) + "/" +
                    ZeroPad(NumberText(node), 3) + c.ColourText + " Cost: " + c.ColourValue);
  if (net != ctx.board.OwnNet || ctx.board.ChargeAllNetmail) {
    ++p.upload.Accounts.NetmailCreditsUsed;
    SendText(ctx, "1 credit\r\n");
  } else {
    SendText(ctx, "No charge\r\n");
  }
}

// A "." command the caller may not send, or an origin line the caller did
// not get from the network, is disarmed with "*".
void DisarmLine(Context& ctx, const Conference& conf, std::string& line) {
  if (line.empty() || line[0] != '.') return;
  // Tested ahead of the exemptions below, so it holds in every conference and for the sysop too.
  if (StartsWithUpper(line, ".ORIGIN:")) {
    line[0] = '*';
    return;
  }
  // Two characters must follow the dot to make a code; shorter lines stay as they are.
  if (!(conf.Flags & FlagNetmail) || ctx.board.IsSysop || line.size() < 3) return;
  const std::string code = UpperText(line.substr(1, 2));
  // ".FA" from a caller without the file attach right becomes "*FA"; other codes give 0 and pass.
  uint8_t bit = code == "FA" ? NetmailFileAttach : code == "FR" ? NetmailFileRequest
                : code == "DX" ? NetmailDirect : 0;
  if (bit != 0 && !(ctx.board.NetmailRights & bit)) line[0] = '*';
}

// The text lines after the marker.
std::vector<std::string> PostedLines(Post& p, const Conference& conf) {
  Context& ctx = p.ctx;
  std::vector<std::string> lines;
  lines.push_back(";rep:" + std::to_string(static_cast<int32_t>(ctx.hostUser.UserStamp)) + ",0");
  // An empty line sets the note apart from the caller's own text.
  if (!p.note.empty()) {
    lines.push_back("[KAVEL: " + p.note + "]");
    lines.emplace_back();
  }
  bool tearSeen = false;
  bool first = true;
  for (;;) {
    bool atEnd = false;
    std::string line = p.text.NextLine(atEnd);
    // Nothing stood after the last line end. A last line without its line end is not empty, so it
    // is still posted and the loop ends below.
    if (atEnd && line.empty()) break;
    // The address line is read all the same, so the text goes on with the line after it.
    const bool skip = first && p.skipAddressLine;
    first = false;
    if (!skip) {
      DisarmLine(ctx, conf, line);
      line = CleanReplyLine(conf, line, tearSeen);
      // Empty lines count as text until the tear line; after it they are left out.
      if (!(line.empty() && tearSeen)) lines.push_back(std::move(line));
    }
    if (atEnd) break;
  }
  if (ctx.session.Opt.DoorTagline && !IsNetStatusConference(ctx, conf)) {
    // The tagline belongs under a tear line, so one is added when the text brought none.
    if (!tearSeen) lines.emplace_back("---");
    std::string tag = " \xFE " + std::string(DoorNameAndVersion) + " ";
    lines.push_back(CleanReplyLine(conf, tag, tearSeen));
  }
  return lines;
}

// From, To and Subject, shown in short in a net-status conference; false
// when the reply is dropped.
bool SetNames(Post& p, bool netStatus) {
  Context& ctx = p.ctx;
  const Reply& r = p.reply;
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;

  std::string from = r.From;
  // The reply's own name is taken without an identity check here, with the From: line preferred to
  // the header's shorter field.
  if (netStatus || (ctx.config.NetStatusCaller && !p.note.empty())) {
    from = ProperName(r.HasFromLine ? r.FromLine : from);
  } else {
    // Both names have to fit: the header's From, and the From: line if there was one.
    if (UpperText(from) != s.CallerToName || (r.HasFromLine && !NamesCaller(ctx, r.FromLine))) {
      RedLine(ctx, "Cannot post message because it is not from the user online");
      WriteLog(ctx, "Identity crisis");
      return false;
    }
    // Posted under the full session name, which the header's field may hold only in part.
    from = s.CallerName;
  }
  p.header.From = from;
  if (netStatus)
    SendText(ctx, c.ColourReset + from + (p.header.Privacy == PrivacyPrivate ? " -> " : " => "));
  else
    SendText(ctx, c.ColourText + "    From: " + c.ColourValue + from + "\r\n");

  // A remote SYSOP keeps that name, since the configured name is this board's own sysop.
  std::string to = ProperName(r.Addressee == "SYSOP" && !p.remoteAddressee ? ctx.config.SysopName
                                                                          : r.Addressee);
  if (!to.empty() && to[0] == ToEveryoneMark && !ctx.board.IsSysop) to = "All";
  p.header.To = to;
  if (netStatus)
    SendText(ctx, to + " (");
  else
    SendText(ctx, c.ColourText + "      To: " + c.ColourValue + to + "\r\n");

  const std::string& subject = r.Subject;
  p.header.Subject = subject;
  if (netStatus)
    SendText(ctx, subject + ")\r\n");
  else
    SendText(ctx, c.ColourText + " Subject: " + c.ColourValue + subject + "\r\n");
  return true;
}

void HandleControlMessage(Context& ctx, ReplyText& text, const Reply& reply, Conference* conf) {
  if (!conf) {
    RedLine(ctx, "SORRY: Conference (" + NumberText(reply.Conference) + ") does not exist");
    return;
  }
  ShowReplySeparator(ctx);
  std::string subject = UpperText(reply.Subject);
  // CONFIG takes its commands from the text lines; any other subject is itself the command.
  if (subject == "CONFIG")
    ControlLines(ctx, text, *conf);
  else
    ControlCommand(ctx, *conf, subject);
}

}  // namespace

void ShowReplySeparator(Context& ctx) {
  const ColourTable& c = ctx.session.Colours;
  SendText(ctx, c.ColourReset + c.ColourBold + c.ColourRed + std::string(65, '\xC4') + "\r\n");
}

void TakeReply(Context& ctx, UploadJob& upload, ReplyText& text, Reply reply) {
  // Cleared before the route copies it, so no later step sees the reference.
  if (!ctx.session.Opt.ReplyReferences) reply.Reference = 0;
  const int32_t number = reply.Conference;

  // The route of a reply that goes to the sysop before any routing.
  NetmailRoute route;
  route.Reference = reply.Reference;
  Conference* conf = nullptr;
  if (number == 0 && ctx.board.MailboxesAllowed) {
    // The door keeps no mailboxes.
    route.Note = "User (" + ProperName(reply.Addressee) + ") does not have a mailbox";
    route.Reference = 0;
  } else {
    // Checked before the cast, since a negative or too large number would be cut to some other
    // conference's number.
    if (number >= 0 && number < NoConference)
      conf = FindConference(ctx, static_cast<uint16_t>(number));
    if (!conf) route.Note = "Conference (" + NumberText(number) + ") does not exist";
  }
  route.Target = conf;

  if (reply.Kind == ReplyKind::Control) {
    // A control message for a conference that does not exist is answered but not counted.
    if (conf) ++upload.Tally.ControlMessages;
    HandleControlMessage(ctx, text, reply, conf);
    return;
  }
  if (!conf || !IsNetStatusConference(ctx, *conf)) ShowReplySeparator(ctx);
  // An empty note means that conf was found, because both ways of leaving it null set one; that
  // makes the dereference valid. The credits used so far go along, as earlier replies of the
  // upload may have spent some.
  if (route.Note.empty()) route = RouteNetmail(ctx, text, reply, *conf, upload.Accounts.NetmailCreditsUsed);
  if (PostReply(ctx, upload, text, reply, route) == PostResult::Duplicate) ++upload.Tally.Duplicates;
}

PostResult PostReply(Context& ctx, UploadJob& upload, ReplyText& text, const Reply& reply,
                     const NetmailRoute& route) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  Post p{ctx, upload, text, reply, MessageHeader{}, route.Note, route.RemoteAddressee, route.SkipAddressLine};
  MessageHeader& h = p.header;
  h.Net = route.Net;
  h.Node = route.Node;
  h.Replies[2] = route.NetStatusSender;
  Conference* conference = route.Target;

  uint8_t privacy = reply.Private            ? PrivacyPrivate
                    : s.Host.MarkNewPublic ? PrivacyPublicMarked
                                           : PrivacyPublic;
  // Without a conference there are no flags to apply, and the route's note already diverts the
  // reply.
  ApplyConferenceRules(p, conference ? conference->Flags : 0, privacy);
  SetDateAndTime(p);

  uint16_t reference = route.Reference;
  // Settled here, so the note that an "NE:" subject sets further down does not count as a
  // diversion.
  const bool diverted = !p.note.empty();
  if (diverted) {
    RedLine(ctx, p.note);
    conference = FindConference(ctx, ctx.conferences.SysopConference);
    privacy = PrivacyPrivate;
    // The reference numbers a message of the conference first asked for and would mean another one
    // in the sysop's.
    reference = 0;
    if (!conference) {
      // Without the sysop's conference there is nowhere to divert to.
      RedLine(ctx, "SORRY: The Sysop's conference does not exist -- message not posted");
      WriteLog(ctx, "No Sysop conference for a diverted message");
      // A reply that is given up has its text passed over, here and at the later refusals.
      text.SkipText();
      return PostResult::Dropped;
    }
  }
  Conference& conf = *conference;
  h.Privacy = privacy;
  const bool netStatus = IsNetStatusConference(ctx, conf);

  if (!netStatus)
    SendText(ctx, c.ColourText + "Msg Conf: " + c.ColourValue + "(" + NumberText(conf.Number) +
                      ") " + conf.NetId + "/" + conf.Name + " " +
                      (privacy == PrivacyPrivate ? "(Private Msg) " : "") + "\r\n");
  const std::string toField = reply.LoggedTo.substr(0, 16);
  const std::string subjectField = reply.LoggedSubject.substr(0, 16);
  WriteLog(ctx, "[" + conf.NetId + "/" + TrimRight(conf.Name) + "] To [" +
                    PadRight(ProperName(toField), 16).substr(0, 16) + "] Subj [" +
                    PadRight(subjectField, 16) + "]");

  if (conf.State == NotJoined) JoinConference(ctx, conf);
  // Tested after the join, so a conference that JoinConference leaves pending is refused as well.
  if (conf.State == JoinPending) {
    RedLine(ctx, "Cannot post message because the Sysop must approve access");
    WriteLog(ctx, "Banned user");
    text.SkipText();
    return PostResult::Dropped;
  }

  if (!SetNames(p, netStatus)) {
    text.SkipText();
    return PostResult::Dropped;
  }

  // One open of MESSAGE.CTL for the rest of the post: the range as other
  // nodes' posts left it, the duplicate check, the append.
  DataFile base;
  // Set up before the open so that every return from here on closes the base.
  DataFileCloser closer(ctx, base);
  OpenBaseToPost(ctx, conf, base);
  // With messages 100 to 250 in the base, a reference to 90 is reported and the reply is posted
  // without it.
  if (reference != 0 && (reference < conf.Low || reference > conf.High)) {
    RedLine(ctx, "Invalid reference number: " + NumberText(reference));
    reference = 0;
  }

  // "NE:Lost dog" is stored as "Lost dog". This comes before the duplicate check, which must
  // compare the subject as it is stored; a diverted reply keeps the prefix.
  if (StartsWithUpper(h.Subject, "NE:") && p.note.empty()) {
    h.Subject.erase(0, 3);
    h.Status |= StatusMailed;
    p.note = "Message marked (MAILED) so that MBAG does not process it";
  }
  if (ctx.board.IsSysop) h.Status |= StatusSysopRead;

  if (!PassesDuplicateCheck(p, conf, base)) {
    text.SkipText();
    return PostResult::Duplicate;
  }
  // Charged only after the duplicate check, so a reply refused there costs no credit.
  ChargeNetmail(p, conf);

  h.ReplyTo = reference;
  std::vector<std::string> lines = PostedLines(p, conf);
  AppendMessage(ctx, conf, base, h, lines, reference, nullptr, &upload.Accounts.RepliesPosted,
                &upload.Posting[UpperText(conf.Directory)]);
  // Counted after the append, so diverted replies that were dropped or were duplicates are left
  // out.
  if (diverted) ++upload.Tally.Diverted;

  if (reference != 0)
    SendText(ctx, c.ColourText + "Linking reply chain... Reference: " + c.ColourValue +
                      NumberText(reference) + "\r\n");
  // conf is where the message went, so for a diverted reply this changes the sysop's conference
  // and not the one asked for.
  if (conf.ScanMode == 0) {
    conf.ScanMode = 1;
    SaveConferenceSettings(ctx);
  }
  return PostResult::Posted;
}

}  // namespace kavel
