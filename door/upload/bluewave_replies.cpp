/*
 * Turns a Blue Wave reply packet into posted messages. ReadBlueWaveReplies finds the UPL, checks
 * that it is for this board and this caller, and hands its records to PostReplies through a
 * BlueWaveReplies source. There NextReply has Take check each record in turn and load its text;
 * the line methods then serve the reply taken last, from state that Take sets anew. A fault in the
 * UPL itself refuses the whole packet before anything is posted, a fault in one record only that
 * reply. The offline configuration and file requests follow the replies.
 */
#include "door/upload/bluewave_replies.h"

#include <ctime>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/data/conference_table.h"
#include "door/data/file_paths.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "door/upload/bluewave_areas.h"
#include "door/upload/bluewave_config.h"
#include "door/upload/packet_members.h"
#include "door/upload/reply_long_fields.h"
#include "door/upload/reply_poster.h"
#include "door/upload/reply_reader.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr size_t LongestLine = 255;
// The host keeps From, To and Subject in 30 characters, the caller's name
// as a reply's From in 25 (CallerToName).
constexpr size_t LongestHostName = 25;
// A UPL of a hundred thousand MultiMail records.
constexpr uint64_t LongestUplFile = 32ull * 1024 * 1024;

// Trimmed after the cut, so that a space left at the new end goes too: "ABC DEF" cut to 4 gives
// "ABC".
std::string Cut(std::string text, size_t length) {
  if (text.size() > length) text.resize(length);
  return TrimRight(text);
}

// "MM-DD-YY" and "HH:MM" of the reader's time of writing, in local time.
void SetWritten(Reply& reply, int32_t unixDate) {
  // A missing or negative time becomes 0, the start of Unix time, shown in local time like any
  // other.
  const std::time_t t = unixDate > 0 ? static_cast<std::time_t>(unixDate) : 0;
  std::tm local{};
  localtime_r(&t, &local);
  char date[16], time[8];
  std::strftime(date, sizeof date, "%m-%d-%y", &local);
  std::strftime(time, sizeof time, "%H:%M", &local);
  reply.Date = date;
  reply.Time = time;
}

// An empty name matches nobody. CallerKey is compared as it stands, so it has to be in upper case
// to match.
bool NamesCallerWhole(const Context& ctx, std::string_view name) {
  const std::string upper = UpperText(TrimLeft(TrimRight(name)));
  return !upper.empty() && (upper == UpperText(ctx.session.CallerName) || upper == ctx.session.CallerKey);
}

// Without a dot, find gives npos and the whole name is the root.
std::string RootOf(const std::string& name) { return UpperText(name.substr(0, name.find('.'))); }

// What the whole packet is refused for: the caller's line and the log's.
UploadOutcome RefusePacket(Context& ctx, const std::string& shown, const std::string& logged) {
  RedLine(ctx, "SORRY: " + shown + " -- nothing posted", LineBreak::Before);
  WriteLog(ctx, "Blue Wave reply packet refused: " + logged);
  return UploadOutcome::Failed;
}

}  // namespace

// CR, LF and CR LF each end a line. What follows the last line end goes to Tail, not Lines:
// "A\r\nB" gives the line "A" and the tail "B", while "A\r\n" gives an empty tail. Lines that
// start with 01h are left out unless keepKludges is set.
ReplyLines SplitReplyText(std::string_view bytes, bool keepKludges) {
  ReplyLines text;
  std::string line;
  auto keep = [&](std::string& l) {
    if (keepKludges || l.empty() || l[0] != '\x01') text.Lines.push_back(std::move(l));
    // A string that was moved from has no certain content, so it is cleared before the next line
    // is gathered in it.
    l.clear();
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      // The LF of a pair is stepped over, or it would add an empty line.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      keep(line);
      continue;
    }
    // Characters past the limit are dropped, not wrapped to a new line.
    if (line.size() < LongestLine) line += c;
  }
  // A lone space after the last line end counts as no text.
  if (line == " ") line.clear();
  if (!keepKludges && !line.empty() && line[0] == '\x01') line.clear();
  text.Tail = std::move(line);
  return text;
}

BlueWaveReplies::BlueWaveReplies(Context& ctx, const BlueWaveAreas& areas, std::string uplName,
                                 std::vector<UplRecord> records)
    : ctx_(ctx), areas_(areas), uplName_(std::move(uplName)), records_(std::move(records)) {}

// `index` counts from 0 and the number shown from 1, so records_[0] is "Reply 1".
void BlueWaveReplies::Refuse(size_t index, const std::string& why) {
  ++refused_;
  const UplRecord& r = records_[index];
  const std::string which = "Reply " + NumberText(static_cast<int64_t>(index + 1));
  const std::string file = r.FileName.empty() ? "" : " (" + r.FileName + ")";
  ShowReplySeparator(ctx_);
  RedLine(ctx_, "SORRY: " + which + file + ": " + why + " -- not posted");
  WriteLog(ctx_, which + file + " of [" + uplName_ + "] refused: " + why);
}

// Checks one record and, if it can be used, loads its text and builds the reply. The members for
// the text are set only after all the checks have passed; nullopt means the caller and the log
// have been told why.
std::optional<Reply> BlueWaveReplies::Take(size_t index) {
  const UplRecord& r = records_[index];
  const std::string which = "Reply " + NumberText(static_cast<int64_t>(index + 1));
  // Inactive replies are reported but, unlike those that go through Refuse, not counted in
  // refused_.
  if (r.MessageAttributes & ReplyInactive) {
    ShowReplySeparator(ctx_);
    RedLine(ctx_, "WARNING: " + which + " is marked inactive by the reader -- not posted");
    WriteLog(ctx_, which + " of [" + uplName_ + "] is marked inactive");
    return std::nullopt;
  }
  Conference* conf = areas_.Find(r.EchoTag);
  if (!conf) {
    Refuse(index, "area [" + r.EchoTag + "] does not exist");
    return std::nullopt;
  }
  const PacketMember member = ReadPacketMember(ctx_, r.FileName, LongestReplyText);
  if (member.Problem == MemberProblem::TooLarge) {
    Refuse(index, "its text is larger than " + NumberText(static_cast<int64_t>(LongestReplyText)) + " bytes");
    return std::nullopt;
  }
  if (member.Problem != MemberProblem::None) {
    Refuse(index, "its text file [" + r.FileName + "] " + MemberProblemText(member.Problem));
    return std::nullopt;
  }
  // Only noted here and deleted in Finish, so that a later record naming the same file can still
  // read it. Files of refused replies do not get on this list.
  read_.push_back(r.FileName);

  // Lines that start with 01h are kept for Internet messages only.
  text_ = SplitReplyText(member.Bytes, r.NetworkType == NetworkInternet);
  line_ = 0;
  ended_ = false;
  // The address line needs the netmail mark, the Fido network and a net or node other than 0. Net
  // 2 and node 5 give ";NM:2/5"; otherwise address_ is emptied, so that the previous reply's
  // address does not linger.
  const bool netmail = (r.MessageAttributes & ReplyNetmail) && r.NetworkType == NetworkFido &&
                       (r.DestNet != 0 || r.DestNode != 0);
  address_ = netmail ? ";NM:" + NumberText(r.DestNet) + "/" + NumberText(r.DestNode) : "";

  Reply reply;
  reply.Conference = conf->Number;
  // Netmail is private even when the private mark is not set.
  reply.Private = (r.MessageAttributes & (ReplyPrivate | ReplyNetmail)) != 0;
  SetWritten(reply, r.UnixDate);
  // Blue Wave's 35-character names and 71-character subjects go where the
  // host keeps 30, as QWKE's long lines do; the whole From is checked
  // against the caller.
  const std::string from = TrimRight(r.From);
  reply.From = Cut(UpperText(from), LongestHostName);
  reply.HasFromLine = true;
  reply.FromLine = from;
  // The same cut is used for the subject; a blank To is addressed to ALL.
  reply.Addressee = UpperText(Cut(r.To, LongestLongField));
  if (reply.Addressee.empty()) reply.Addressee = "ALL";
  reply.Subject = Cut(r.Subject, LongestLongField);
  reply.LoggedTo = reply.Addressee;
  reply.LoggedSubject = reply.Subject;
  // The field holds 16 bits. A larger number becomes 0, no reference, as cutting it down would
  // point at another message: 70000 would turn into 4464.
  reply.Reference = r.ReplyTo <= 65535 ? static_cast<uint16_t>(r.ReplyTo) : 0;
  return reply;
}

std::optional<Reply> BlueWaveReplies::NextReply() {
  while (next_ < records_.size()) {
    // Moved on before the record is checked, so a refused one is passed over and not tried again.
    const size_t index = next_++;
    if (std::optional<Reply> reply = Take(index)) return reply;
  }
  text_ = ReplyLines{};
  return std::nullopt;
}

void BlueWaveReplies::Finish() {
  (void)dos::DeleteFile(PacketFilePath(ctx_, uplName_));  // the work directory is emptied at log-off too
  for (const std::string& name : read_) (void)dos::DeleteFile(PacketFilePath(ctx_, name));
  read_.clear();
}

// The tail comes together with atEnd true, so the line returned then still has to be used. For the
// line "A" and the tail "B" the calls give "A" with false, "B" with true, and from then on an
// empty line with true.
std::string BlueWaveReplies::NextLine(bool& atEnd) {
  atEnd = false;
  if (line_ < text_.Lines.size()) return text_.Lines[line_++];
  atEnd = true;
  if (ended_) return {};
  ended_ = true;
  return text_.Tail;
}

// Shows what NextLine has still to give without using it up: line_ and ended_ stay as they are.
// The callback stops the walk by returning false.
void BlueWaveReplies::ReadAhead(const std::function<bool(const std::string& line)>& line) {
  for (size_t i = line_; i < text_.Lines.size(); ++i)
    if (!line(text_.Lines[i])) return;
  if (!ended_) line(text_.Tail);
}

std::string BlueWaveReplies::FirstLine() { return address_; }

// Both are set, so that NextLine gives neither a line nor the tail.
void BlueWaveReplies::SkipText() {
  line_ = text_.Lines.size();
  ended_ = true;
}

UploadOutcome ReadBlueWaveReplies(Context& ctx, UploadTally* tally) {
  const DoorConfig& cfg = ctx.config;
  const std::string uplName = cfg.BoardId + ".UPL";
  SendText(ctx, "\r\n");

  // Every UPL is looked for, not just this board's, to tell a packet for another board from one
  // without replies.
  std::vector<std::string> upls = FindPacketMembers(ctx, "*.UPL");
  std::string found;
  // RootOf gives upper case, so BoardId must be in upper case to match. With several matches the
  // last one is used.
  for (const std::string& name : upls)
    if (RootOf(name) == cfg.BoardId) found = name;
  if (found.empty() && !upls.empty())
    return RefusePacket(ctx, upls.front() + " is a reply packet for another board",
                        "[" + upls.front() + "] is not for this board [" + cfg.BoardId + "]");
  if (found.empty()) {
    // A reader that only changed subscriptions may send no replies.
    if (ApplyOfflineConfig(ctx)) {
      // Without a UPL, file requests are answered only when a configuration came with them.
      AnswerFileRequests(ctx);
      return UploadOutcome::Done;
    }
    const ColourTable& c = ctx.session.Colours;
    SendText(ctx, c.ColourBold + c.ColourRed + "Your uploaded packet contains no " + c.ColourValue + uplName + "\r\n");
    WriteLog(ctx, "No [" + uplName + "] in NEW packet");
    return UploadOutcome::Failed;
  }

  const PacketMember member = ReadPacketMember(ctx, found, LongestUplFile);
  if (member.Problem != MemberProblem::None)
    return RefusePacket(ctx, found + " " + MemberProblemText(member.Problem),
                        "[" + found + "] " + MemberProblemText(member.Problem));
  UplFile upl = ReadUplFile(member.Bytes);
  if (upl.Problem == PacketFileProblem::ShortHeader)
    return RefusePacket(ctx, found + " is damaged (it ends inside its header)", "[" + found + "] ends inside its header");
  if (upl.Problem == PacketFileProblem::TornRecord)
    return RefusePacket(ctx, found + " is damaged (it ends inside a reply's record)",
                        "[" + found + "] ends inside a record");
  const UplHeader& h = upl.Header;
  // The reader copies the mail packet's login name and alias; the alias
  // alone stands for the caller only when there is no login name.
  const bool mine = h.LoginName.empty() ? NamesCallerWhole(ctx, h.AliasName) : NamesCallerWhole(ctx, h.LoginName);
  if (!mine) {
    const std::string named = TrimRight(h.LoginName.empty() ? h.AliasName : h.LoginName);
    return RefusePacket(ctx, "The reply packet was made for " + (named.empty() ? std::string("nobody") : named) +
                                 ", not for you",
                        "[" + found + "] was made for [" + named + "], the caller is [" + ctx.session.CallerName + "]");
  }
  WriteLog(ctx, "Blue Wave reply packet [" + found + "] of " + ReaderVersionText(h.Version).substr(0, 20) + " [" +
                    TrimRight(h.ReaderName).substr(0, 40) + "], " +
                    NumberText(static_cast<int64_t>(upl.Records.size())) + " replies");

  const BlueWaveAreas areas(ctx);
  uint16_t refused = 0;
  // Noted now, because the records are moved into the source below.
  const bool none = upl.Records.empty();
  if (none) {
    (void)dos::DeleteFile(PacketFilePath(ctx, found));  // nothing of it is left to read
  } else {
    BlueWaveReplies source(ctx, areas, found, std::move(upl.Records));
    PostReplies(ctx, source, tally);
    refused = source.Refused();
  }
  if (tally) tally->Refused = refused;
  // After the replies, so a conference the caller drops stays dropped
  // even when a reply was posted in it.
  const bool configured = ApplyOfflineConfig(ctx);
  AnswerFileRequests(ctx);
  // A packet without replies is called a dummy only if it had no configuration either; file
  // requests do not count here.
  if (none && !configured) RedLine(ctx, "Received a dummy packet with no messages");
  return UploadOutcome::Done;
}

}  // namespace kavel
