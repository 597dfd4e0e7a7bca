#include "door/download/bluewave_writer.h"

#include <array>
#include <cstring>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/download/bluewave_name.h"
#include "door/download/messages_dat.h"
#include "door/download/pointer_file.h"
#include "door/records/bluewave_records.h"
#include "door/records/qwk_format.h"
#include "door/records/text_helpers.h"
#include "door/terminal/clock.h"
#include "door/upload/bluewave_areas.h"
#include "door/upload/netmail.h"

namespace kavel {

namespace {

// The texts' bytes as the packet carries them: no NUL (the reader ends a
// text there), none of the host's marker or end-of-file bytes, and in a
// conference of plain characters nothing above 7Fh.
using ByteTable = std::array<char, 256>;

// MESSAGE.CTL keeps From, To and Subject in 30 characters.
constexpr uint8_t HostFieldLength = 30;
constexpr uint16_t OriginZone = 1;

ByteTable MakeFilter(bool plain) {
  ByteTable table{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    table[b] = plain && b == 0xE3 ? '~' : FilterQwkChar(c, plain);
  }
  return table;
}

const ByteTable& Filter(bool plain) {
  static const ByteTable full = MakeFilter(false), seven = MakeFilter(true);
  return plain ? seven : full;
}

// The host's "MM-DD-YY" and "HH:MM" (blanks for leading zeros) as a time.
std::tm HostTime(const MessageHeader& h) {
  const std::string date = QwkDate(h.Date), time = QwkTime(h.Time);
  std::tm t{};
  if (date.size() >= 8) {
    t.tm_mon = TextNumber(date.substr(0, 2)) - 1;
    t.tm_mday = TextNumber(date.substr(3, 2));
    const int yy = TextNumber(date.substr(6, 2));
    t.tm_year = yy < 80 ? yy + 100 : yy;
  }
  if (time.size() >= 5) {
    t.tm_hour = TextNumber(time.substr(0, 2));
    t.tm_min = TextNumber(time.substr(3, 2));
  }
  return t;
}

FtiRecord FtiHeader(const Context& ctx, const Conference* conference, const MessageHeader& h,
                    const std::vector<std::string>& lines) {
  FtiRecord r;
  r.From = h.From;
  // Mail to the caller carries the caller's name, which the reader
  // matches for its personal area (a 0x15 To names every reader).
  r.To = AddressedToCaller(ctx, h) ? ctx.session.CallerName : h.To;
  r.Subject = CleanSubject(h.Subject);
  r.Date = FtiDateText(HostTime(h));
  r.Number = static_cast<uint16_t>(h.Number);
  r.ReplyTo = h.ReplyTo;
  r.ReplyAt = h.Replies[0] > 0 ? static_cast<uint16_t>(h.Replies[0]) : 0;
  if (h.Privacy & 0x01) r.Flags |= FidoPrivate;
  if (h.Status & StatusReceived) r.Flags |= FidoRead;
  if (conference && (conference->Flags & FlagNetmail)) {
    for (const std::string& line : lines) {
      if (!OriginLineAddress(line, r.OriginNet, r.OriginNode)) continue;
      // The host's addresses are net/node alone, and a reader takes an
      // origin in zone 0 for none (no address for the reply): zone 1. The
      // upload keeps net and node only.
      r.OriginZone = OriginZone;
      break;
    }
  }
  return r;
}

}  // namespace

uint16_t BlueWaveAreaFlags(const Context& ctx, const Conference& c) {
  uint16_t flags = 0;
  // A join waiting for the sysop gives no mail yet: not subscribed.
  if (c.State == Joined) {
    flags |= AreaScanning;
    if (c.ScanMode == 1) flags |= AreaPersonalOnly;
    if (c.ScanMode == 2) flags |= AreaPersonalAndAll;
  }
  // Net status lets the caller post the network's traffic under its names.
  if (IsNetStatusConference(ctx, c)) flags |= AreaAnyName;
  // "LO" is local and "$$" the caller's personal directory.
  if (c.NetId != "LO" && c.NetId != "$$") flags |= AreaEcho;
  if (c.Flags & FlagNetmail) flags |= AreaEcho | AreaNetmail;
  // The sysop may post in a read-only conference.
  if (!(c.Flags & FlagReadOnly) || ctx.board.IsSysop) flags |= AreaPost;
  if (c.Flags & FlagPublicOnly) flags |= AreaNoPrivate;
  if (c.Flags & FlagPrivateOnly) flags |= AreaNoPublic;
  if (c.Flags & FlagSevenBit) flags |= AreaNoHighBit;
  return flags;
}

BlueWaveWriter::BlueWaveWriter(Context& ctx) : ctx_(ctx), date_(ClockNow(ctx)) {
  digit_ = NextPacketDigit(ctx, date_);
}

BlueWaveWriter::~BlueWaveWriter() { Abandon(); }

std::string BlueWaveWriter::ArchiveName(uint16_t build) const {
  (void)build;  // the counter on disk already tells this build from the call's earlier ones
  return ctx_.config.BoardId + "." + std::string(WeekdayLetters(date_)) + NumberText(digit_);
}

PacketCounts BlueWaveWriter::Counts() const {
  PacketCounts counts{messages_, personal_, 0, 0, static_cast<uint32_t>(dat_.Size() / 1024)};
  if (current_ && !areas_.empty()) {
    counts.ConferenceMessages = areas_.back().Total;
    counts.ConferencePersonal = areas_.back().Personal;
  }
  return counts;
}

PacketCounts BlueWaveWriter::Begin() {
  Abandon();
  areas_.clear();
  messages_ = personal_ = 0;
  const std::string& id = ctx_.config.BoardId;
  CreatePacketOutput(ctx_, fti_, PacketFilePath(ctx_, id + ".FTI"), FtiRecordSize);
  CreatePacketOutput(ctx_, dat_, PacketFilePath(ctx_, id + ".DAT"), 1);
  return Counts();
}

PacketCounts BlueWaveWriter::BeginConference(const Conference& conference) {
  current_ = &conference;
  plain_ = (conference.Flags & FlagSevenBit) != 0;
  areas_.push_back({conference.Number, static_cast<int32_t>(fti_.Size()), 0, 0});
  return Counts();
}

void BlueWaveWriter::Store(const MessageHeader& header, const std::vector<std::string>& lines) {
  FtiRecord r = FtiHeader(ctx_, current_, header, lines);

  // " " and the lines, each ending in CR; hidden lines as the reader's
  // hidden lines, and only when the caller wants them.
  text_.assign(1, ' ');
  for (const std::string& line : lines) {
    const size_t start = text_.size();
    if (!line.empty() && line[0] == ';') {
      if (!ctx_.control.HiddenHeaders) continue;
      text_ += '\x01';
      text_.append(line, 1);
    } else {
      text_ += line;
    }
    const ByteTable& table = Filter(plain_);
    char* out = text_.data();
    for (size_t i = start; i < text_.size(); ++i) out[i] = table[static_cast<uint8_t>(out[i])];
    text_ += '\r';
  }
  r.TextOffset = static_cast<int32_t>(dat_.Size());
  r.TextLength = static_cast<int32_t>(text_.size());
  AppendPacketBytes(ctx_, dat_, text_);

  uint8_t record[FtiRecordSize];
  EncodeFtiRecord(r, record);
  AppendPacketBytes(ctx_, fti_, std::string_view(reinterpret_cast<char*>(record), sizeof record));

  if (areas_.empty()) areas_.push_back({0, 0, 0, 0});  // a message outside a conference: kept
  Area& area = areas_.back();
  ++area.Total;
  ++messages_;
  if (AddressedToCaller(ctx_, header)) {
    ++area.Personal;
    ++personal_;
  }
}

PacketCounts BlueWaveWriter::Message(const PacketMessage& message) {
  Store(message.Header, message.Lines);
  return Counts();
}

PacketCounts BlueWaveWriter::CorruptedMessage(const MessageHeader& header, std::string_view text) {
  one_.assign(1, std::string(text));
  Store(header, one_);
  return Counts();
}

void BlueWaveWriter::EndConference() { current_ = nullptr; }

void BlueWaveWriter::EndMessages() {
  current_ = nullptr;
  const int32_t ftiEnd = static_cast<int32_t>(fti_.Size());
  ClosePacketOutput(ctx_, fti_);
  ClosePacketOutput(ctx_, dat_);

  // A record for every joined area in table order, also without mail: the
  // reader takes an area without one as not subscribed and would drop it
  // from the next offline configuration. An area without messages points
  // where the next area's headers start.
  std::string mix;
  auto next = areas_.begin();
  for (const Conference& c : ctx_.conferences.Entries) {
    const bool begun = next != areas_.end() && next->Number == c.Number;
    Area area;
    if (begun) {
      area = *next++;
    } else {
      area.FtiOffset = next != areas_.end() ? next->FtiOffset : ftiEnd;
    }
    if (c.State != Joined && area.Total == 0) continue;
    MixRecord r{NumberText(c.Number), area.Total, area.Personal, area.FtiOffset};
    uint8_t record[MixRecordSize];
    EncodeMixRecord(r, record);
    mix.append(reinterpret_cast<char*>(record), sizeof record);
  }
  PacketOutput out;
  CreatePacketOutput(ctx_, out, PacketFilePath(ctx_, ctx_.config.BoardId + ".MIX"), MixRecordSize);
  AppendPacketBytes(ctx_, out, mix);
  ClosePacketOutput(ctx_, out);
}

DisplayFiles BlueWaveWriter::AddControlFiles() {
  const DisplayFiles files = AddDisplayFiles(ctx_);
  const DoorConfig& cfg = ctx_.config;
  const ControlRecord& control = ctx_.control;

  InfHeader h;
  // The reader shows WELCOME first and GOODBYE last, NEWS as a bulletin.
  for (const auto& [result, name] : {std::pair{files.Welcome, "WELCOME"}, std::pair{files.News, "NEWS"},
                                     std::pair{files.Goodbye, "GOODBYE"}})
    if (result == DisplayFileResult::Added) h.ReaderFiles.emplace_back(name);
  h.LoginName = ctx_.session.CallerName;
  h.SysopName = cfg.SysopName;
  h.SystemName = cfg.BoardName;
  h.MaxFileRequests = static_cast<uint8_t>(BlueWaveFileRequestLimit);
  if (!control.SendOwnReplies) h.UserFlags |= UserSkipOwnMail;
  if (control.HiddenHeaders) h.UserFlags |= UserHiddenLines;
  if (ctx_.board.NetmailRights & NetmailFileAttach) h.NetmailFlags |= FidoFileAttached;
  if (ctx_.board.NetmailRights & NetmailFileRequest) h.NetmailFlags |= FidoFileRequest;
  if (ctx_.board.NetmailRights & NetmailDirect) h.NetmailFlags |= FidoDirect;
  const HostUser& user = ctx_.hostUser;
  h.Credits = static_cast<int16_t>(user.NetmailCredits > user.NetmailUsed ? user.NetmailCredits - user.NetmailUsed : 0);
  // The host keeps 30 characters of a name or subject: the reader cuts
  // replies there instead of the door.
  h.FromToLength = HostFieldLength;
  h.SubjectLength = HostFieldLength;
  h.PacketId = cfg.BoardId;
  h.FileListType = control.ListNewFiles && ctx_.session.Opt.NewFilesScan ? FileListText : FileListNone;
  h.MaxPacketK = static_cast<int16_t>(control.MaxPacketK);

  std::string inf(InfHeaderSize, '\0');
  EncodeInfHeader(h, reinterpret_cast<uint8_t*>(inf.data()));
  BlueWaveAreas tags(ctx_);
  for (const Conference& c : ctx_.conferences.Entries) {
    const InfArea area{NumberText(c.Number), tags.TagOf(c), TrimRight(c.Name), BlueWaveAreaFlags(ctx_, c),
                       NetworkFido};
    uint8_t record[InfAreaSize];
    EncodeInfArea(area, record);
    inf.append(reinterpret_cast<char*>(record), sizeof record);
  }
  PacketOutput out;
  CreatePacketOutput(ctx_, out, PacketFilePath(ctx_, cfg.BoardId + ".INF"), 1);
  AppendPacketBytes(ctx_, out, inf);
  ClosePacketOutput(ctx_, out);
  return files;
}

void BlueWaveWriter::AddPointerFile() {
  WritePointerFile(ctx_);
  KeepPacketDigit(ctx_, date_, digit_);
}

void BlueWaveWriter::Abandon() {
  AbandonPacketOutput(ctx_, fti_);
  AbandonPacketOutput(ctx_, dat_);
  current_ = nullptr;
}

}  // namespace kavel
