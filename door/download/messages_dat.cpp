#include "door/download/messages_dat.h"

#include <cstring>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/download/qwk_index.h"
#include "door/records/bytes.h"
#include "door/records/qwk_index_record.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr char Fe = '\xFE';
constexpr size_t HeaderNameWidth = 25;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

void CutToLongest(std::string& s) {
  if (s.size() > QwkLongestLine) s.resize(QwkLongestLine);
}

// The line end added and tabs expanded to the next multiple of 8, into `out`
// (whose buffer is kept from line to line).
void ExpandLine(std::string_view hostLine, std::string& out) {
  if (hostLine.find('\t') == std::string_view::npos) {
    out.assign(hostLine);
  } else {
    out.clear();
    for (char c : hostLine) {
      if (c == '\t')
        out.append(8 - out.size() % 8, ' ');
      else
        out += c;
    }
  }
  out += QwkLineEnd;
  CutToLongest(out);
}

// The net-line forms a reader shows as such; true when the line was
// rewritten.
bool NormaliseNetLine(std::string& line) {
  static constexpr std::string_view Marked = " \xFE ";
  if (StartsWith(line, "  Route:")) {
    line = std::string(" \xFE Route:") + line.substr(8);
  } else if (StartsWith(line, " QRoute:")) {
    line = std::string(" \xFE QRoute:") + line.substr(8);
  } else if (StartsWith(line, ".ORIGIN:")) {
    // The origin text in pieces of 80, for readers with short lines.
    std::string rest = line.substr(8);
    bool ended = !rest.empty() && rest.back() == QwkLineEnd;
    if (ended) rest.pop_back();
    std::string broken;
    size_t pos = 0;
    while (rest.size() - pos > 80) {
      broken.append(rest, pos, 80);
      broken += QwkLineEnd;
      pos += 80;
    }
    broken.append(rest, pos, std::string::npos);
    if (ended) broken += QwkLineEnd;
    line = std::string(" \xFE Node:") + broken;
  } else if (StartsWith(line, "## ") || StartsWith(line, Marked)) {
    line = std::string(Marked) + line.substr(3);
  } else if (StartsWith(line, "\xFE ")) {
    line = std::string(Marked) + line.substr(2);
  } else if (line.size() >= 2 && line[0] == '#' && line[1] == '#' &&
             (line.size() < 3 || line[2] != '#')) {
    line = std::string(Marked) + line.substr(2);
  } else {
    return false;
  }
  CutToLongest(line);
  return true;
}

// First characters of the lines NormaliseNetLine rewrites.
bool MayBeNetLine(char first) { return first == ' ' || first == '.' || first == '#' || first == Fe; }

bool BlankLine(std::string_view line) {
  for (char c : line) {
    if (c == QwkLineEnd) continue;
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

// The line (without its end) cut to `width`, pieces after the last
// space at or before the width.
void WrapLine(std::string_view text, uint16_t width, std::vector<std::string>& pieces) {
  while (text.size() > width) {
    size_t space = text.substr(0, width).rfind(' ');
    size_t cut = space == std::string_view::npos ? width : space + 1;
    pieces.emplace_back(text.substr(0, cut));
    pieces.back() += QwkLineEnd;
    text.remove_prefix(cut);
  }
  pieces.emplace_back(text);
  pieces.back() += QwkLineEnd;
}

// Whether `text` holds a byte below 1Bh: a tab, or one of the bytes the
// filter changes in the full character set (00h, 18h, 1Ah). A plain scan
// the compiler can vectorise, so clean lines skip both the look for a tab
// and the table.
bool HasLowByte(std::string_view text) {
  unsigned char low = 0;
  for (char c : text) low |= static_cast<unsigned char>(static_cast<unsigned char>(c) < 0x1B);
  return low != 0;
}

// The text into MESSAGES.DAT, through the filter when `filter` (the
// caller's HasLowByte, or a conference of plain characters), and after it
// a line end when `lineEnd` (filtered as well, so that the pair is stored
// as the text with its line end would be).
void AppendText(Context& ctx, QwkPacket& p, std::string_view text, bool lineEnd, bool filter) {
  std::string& buffer = p.Messages.Buffer;
  size_t start = buffer.size();
  buffer.append(text);
  if (lineEnd) buffer += QwkLineEnd;
  const size_t added = buffer.size() - start;
  // Through a local pointer: stores through char would otherwise make the
  // compiler reload the string's data on every byte.
  char* out = buffer.data() + start;
  const std::array<char, 256>& table = p.Filter;
  if (filter) {
    for (size_t i = 0; i < added; ++i) out[i] = table[static_cast<uint8_t>(out[i])];
  } else if (lineEnd) {
    out[added - 1] = table[static_cast<uint8_t>(QwkLineEnd)];
  }
  p.TextBytes += added;
  if (buffer.size() >= PacketBufferSize) FlushPacketOutput(ctx, p.Messages);
}

void AppendFiltered(Context& ctx, QwkPacket& p, std::string_view text) {
  AppendText(ctx, p, text, false, p.PlainCharacters || HasLowByte(text));
}

// Whether QwkLinePieces would store the line as it is with a line end
// added: no tab (none when `lowByte` is false), nothing a tear or net line
// could start with, short enough not to be cut or wrapped, and not after
// the tear line. Most lines are, and skip the copy into a piece.
bool StoredAsItIs(std::string_view hostLine, bool lowByte, bool afterTear, uint16_t width) {
  if (afterTear) return false;
  if (width == 0) width = NoMessageWidth;
  if (hostLine.size() > width || hostLine.size() + 1 >= QwkLongestLine) return false;
  if (!hostLine.empty()) {
    char first = hostLine[0];
    if (MayBeNetLine(first) || first == '-' || first == '_') return false;
  }
  return !lowByte || hostLine.find('\t') == std::string_view::npos;
}

void AppendIndexRecord(Context& ctx, PacketOutput& index, uint32_t block, uint16_t conference) {
  if (!index.IsOpen()) return;
  uint8_t record[QwkIndexRecordSize];
  EncodeIndexRecord(block, conference, record);
  AppendPacketBytes(ctx, index, std::string_view(reinterpret_cast<char*>(record), sizeof record));
}

void WriteHeaderBlock(Context& ctx, QwkPacket& p) {
  uint8_t block[QwkBlockSize];
  EncodeQwkHeader(p.Header, block);
  AppendPacketBytes(ctx, p.Messages, std::string_view(reinterpret_cast<char*>(block), sizeof block));
}

// Starting a part: its header block and index records, counted.
void StartPart(Context& ctx, QwkPacket& p) {
  uint16_t conference = p.Current ? p.Current->Number : 0;
  ++p.MessageCount;
  ++p.ConferenceMessages;
  FillQwkHeader(ctx, p.Source, conference, p.MessageCount, p.Header);
  p.HeaderOffset = p.Messages.Size();
  p.TextBytes = 0;
  p.PartLines = 0;
  p.SplitPending = false;
  p.InMessage = true;
  WriteHeaderBlock(ctx, p);

  uint32_t block = static_cast<uint32_t>(p.HeaderOffset / QwkBlockSize) + 1;
  AppendIndexRecord(ctx, p.ConferenceIndex, block, conference);
  if (AddressedToCaller(ctx, p.Source)) {
    ++p.PersonalCount;
    ++p.ConferencePersonal;
    AppendIndexRecord(ctx, p.PersonalIndex, block, conference);
  }
}

// The last text block filled with spaces, and the header's block count
// (the one field not known when the header was written) put in place.
void FinishPart(Context& ctx, QwkPacket& p) {
  static constexpr std::string_view Spaces =
      "                                                                "
      "                                                                ";
  static_assert(Spaces.size() == QwkBlockSize);
  size_t tail = static_cast<size_t>(p.TextBytes % QwkBlockSize);
  if (tail != 0) AppendPacketBytes(ctx, p.Messages, Spaces.substr(tail));
  uint64_t textBlocks = (p.TextBytes + QwkBlockSize - 1) / QwkBlockSize;
  p.Header.Blocks = NumberText(textBlocks + 1);
  uint8_t block[QwkBlockSize];
  EncodeQwkBlockCount(p.Header, block);
  PatchPacketBytes(ctx, p.Messages, p.HeaderOffset + QwkBlockCountAt,
                   std::string_view(reinterpret_cast<char*>(block) + QwkBlockCountAt, QwkBlockCountWidth));
  p.InMessage = false;
}

// QWKE: the names and subject the header had to cut, whole, at the top of
// the first part's text.
void AddLongFieldLines(Context& ctx, QwkPacket& p) {
  const QwkNames names = QwkFullNames(ctx, p.Source);
  bool any = false;
  for (const auto& [label, value] :
       {std::pair<std::string_view, const std::string&>{"From: ", names.From},
        {"To: ", names.To},
        {"Subject: ", names.Subject}}) {
    if (value.size() <= HeaderNameWidth) continue;
    AppendFiltered(ctx, p, std::string(label) + value + QwkLineEnd);
    ++p.PartLines;
    any = true;
  }
  if (!any) return;
  AppendFiltered(ctx, p, std::string_view(&QwkLineEnd, 1));
  ++p.PartLines;
}

void SetFilter(QwkPacket& p) {
  for (int b = 0; b < 256; ++b) p.Filter[b] = FilterQwkChar(static_cast<char>(b), p.PlainCharacters);
}

}  // namespace

namespace {

bool DroppedFromSubject(char c) {
  switch (c) {
    case '$': case '&': case '[': case ']': case '~': case '^': return true;
    default: return false;
  }
}

// CleanSubject into `out` (whose buffer is kept), stopping at `most`
// characters.
void AssignCleanSubject(std::string& out, std::string_view subject, size_t most) {
  out.clear();
  for (size_t i = 0; i < subject.size() && out.size() < most; ++i) {
    char c = subject[i];
    if (c == '%') {
      if (++i < subject.size()) out += subject[i];
    } else if (!DroppedFromSubject(c)) {
      out += c;
    }
  }
}

// UpperText of the first `most` characters into `out`.
void AssignUpper(std::string& out, std::string_view text, size_t most) {
  out.assign(text.substr(0, most));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

}  // namespace

std::string CleanSubject(std::string_view subject) {
  std::string out;
  out.reserve(subject.size());
  AssignCleanSubject(out, subject, subject.size());
  return out;
}

std::string QwkDate(std::string_view hostDate) {
  std::string d(hostDate);
  if (!d.empty() && d[0] == ' ') d[0] = '0';
  return d;
}

std::string QwkTime(std::string_view hostTime) {
  std::string t(hostTime);
  if (!t.empty() && t[0] == ' ')
    t[0] = '0';
  else if (StartsWith(t, "24"))
    t.replace(0, 2, "00");
  return t;
}

bool AddressedToCaller(const Context& ctx, const MessageHeader& header) {
  if (!header.To.empty() && header.To[0] == ToEveryoneMark) return true;
  return UpperEquals(header.To, ctx.session.CallerToName);
}

QwkNames QwkFullNames(const Context& ctx, const MessageHeader& m) {
  QwkNames names;
  bool toEveryone = !m.To.empty() && m.To[0] == ToEveryoneMark;
  names.To = toEveryone ? UpperText(ctx.session.CallerName) : UpperText(m.To);
  names.From = UpperText(m.From);
  names.Subject = CleanSubject(m.Subject);
  return names;
}

void FillQwkHeader(const Context& ctx, const MessageHeader& m, uint16_t conference,
                   uint32_t logicalNumber, QwkHeader& h) {
  bool received = (m.Status & StatusReceived) != 0;
  bool isPrivate = (m.Privacy & 0x01) != 0;
  h.Status = received ? (isPrivate ? '+' : '-') : (isPrivate ? '*' : ' ');
  h.Number = NumberText(static_cast<uint16_t>(m.Number));
  h.Date = QwkDate(m.Date);
  h.Time = QwkTime(m.Time);
  bool toEveryone = !m.To.empty() && m.To[0] == ToEveryoneMark;
  if (toEveryone)
    h.To.assign(std::string_view(ctx.session.CallerToName).substr(0, HeaderNameWidth));
  else
    AssignUpper(h.To, m.To, HeaderNameWidth);
  AssignUpper(h.From, m.From, HeaderNameWidth);
  AssignCleanSubject(h.Subject, m.Subject, HeaderNameWidth);
  h.Password.clear();
  if (m.ReplyTo != 0)
    h.Reference = NumberText(m.ReplyTo);
  else
    h.Reference.clear();
  h.Blocks.clear();
  h.Active = QwkActiveMessage;
  h.Conference = conference;
  h.LogicalNumber = static_cast<uint16_t>(logicalNumber);
}

QwkHeader MakeQwkHeader(const Context& ctx, const MessageHeader& m, uint16_t conference,
                        uint32_t logicalNumber) {
  QwkHeader h;
  FillQwkHeader(ctx, m, conference, logicalNumber, h);
  return h;
}

void QwkLinePieces(std::string_view hostLine, bool& afterTear, uint16_t width,
                   std::vector<std::string>& pieces) {
  // Most lines give one piece: it is built in place in pieces[0].
  pieces.resize(1);
  std::string& line = pieces[0];
  ExpandLine(hostLine, line);

  bool tearLine = line == "---\xE3" || StartsWith(line, "___ ");
  bool insertTear = false;
  if (tearLine) {
    if (afterTear) line.assign(1, QwkLineEnd);
    afterTear = true;
  } else if (MayBeNetLine(line[0]) && NormaliseNetLine(line) && !afterTear) {
    insertTear = true;
  }
  if (line.size() >= QwkLongestLine && line.back() != QwkLineEnd) line.back() = QwkLineEnd;
  if (insertTear) {
    line.insert(0, "---\xE3");
    afterTear = true;
  }

  if (afterTear) {
    if (BlankLine(line)) pieces.clear();
    return;
  }
  if (width == 0) width = NoMessageWidth;
  if (line.size() - 1 <= width) return;  // fits as it is, line end included
  std::string text = line.substr(0, line.size() - 1);
  pieces.clear();
  WrapLine(text, width, pieces);
}

void CreateMessagesDat(Context& ctx, QwkPacket& packet) {
  ClosePacketFiles(ctx, packet);
  packet = QwkPacket{};
  CreatePacketOutput(ctx, packet.Messages, PacketFilePath(ctx, MessagesDatName), QwkBlockSize);
  std::string lead(QwkBlockSize, ' ');
  lead.replace(0, QwkLeadingText.size(), QwkLeadingText);
  AppendPacketBytes(ctx, packet.Messages, lead);
  CreatePacketOutput(ctx, packet.PersonalIndex, PacketFilePath(ctx, PersonalIndexName),
                     QwkIndexRecordSize);
  SetFilter(packet);
}

void BeginQwkConference(Context& ctx, QwkPacket& packet, const Conference& conference) {
  ClosePacketOutput(ctx, packet.ConferenceIndex);
  packet.Current = &conference;
  packet.ConferenceMessages = 0;
  packet.ConferencePersonal = 0;
  packet.PlainCharacters = (conference.Flags & FlagSevenBit) != 0;
  SetFilter(packet);
  int net = NetworkIndex(ctx.config, conference.NetId);
  packet.LineLimit = net ? ctx.config.MessageLength[net] : NoMessageLength;
  packet.Width = net ? ctx.config.MessageWidth[net] : NoMessageWidth;
  CreatePacketOutput(ctx, packet.ConferenceIndex,
                     PacketFilePath(ctx, ConferenceIndexName(conference.Number)),
                     QwkIndexRecordSize);
}

void EndQwkConference(Context& ctx, QwkPacket& packet) {
  if (packet.InMessage) EndQwkMessage(ctx, packet);
  packet.Current = nullptr;
  if (!packet.ConferenceIndex.IsOpen()) return;
  bool keep = packet.ConferenceIndex.Size() > 0 && ctx.control.SendNdx;
  std::string path = packet.ConferenceIndex.File.Path;
  if (keep) {
    ClosePacketOutput(ctx, packet.ConferenceIndex);
  } else {
    AbandonPacketOutput(ctx, packet.ConferenceIndex);
    (void)dos::DeleteFile(path);  // an empty index left behind harms no reader
  }
}

void BeginQwkMessage(Context& ctx, QwkPacket& packet, const MessageHeader& header) {
  if (packet.InMessage) EndQwkMessage(ctx, packet);
  packet.Source = header;
  packet.AfterTear = false;
  StartPart(ctx, packet);
  if (ctx.config.Qwke) AddLongFieldLines(ctx, packet);
}

void AddQwkLine(Context& ctx, QwkPacket& p, std::string_view hostLine) {
  const bool lowByte = HasLowByte(hostLine);
  const bool asItIs = StoredAsItIs(hostLine, lowByte, p.AfterTear, p.Width);
  if (!asItIs) {
    QwkLinePieces(hostLine, p.AfterTear, p.Width, p.Pieces);
    if (p.Pieces.empty()) return;
  }
  if (p.SplitPending) {
    AppendFiltered(ctx, p, ContinuedNotice);
    FinishPart(ctx, p);
    StartPart(ctx, p);
    AppendFiltered(ctx, p, ContinuationNotice);
    ++p.PartLines;
  }
  if (asItIs) {
    AppendText(ctx, p, hostLine, true, p.PlainCharacters || lowByte);
    ++p.PartLines;
  } else {
    for (const std::string& piece : p.Pieces) {
      AppendFiltered(ctx, p, piece);
      ++p.PartLines;
    }
  }
  if (p.LineLimit != 0 && p.PartLines >= p.LineLimit) p.SplitPending = true;
}

void EndQwkMessage(Context& ctx, QwkPacket& packet) {
  if (!packet.InMessage) return;
  FinishPart(ctx, packet);
}

void WriteQwkMessage(Context& ctx, QwkPacket& packet, const MessageHeader& header,
                     const std::vector<std::string>& lines) {
  BeginQwkMessage(ctx, packet, header);
  for (const std::string& line : lines) {
    if (!ctx.control.HiddenHeaders && !line.empty() && line[0] == ';') continue;
    AddQwkLine(ctx, packet, line);
  }
  EndQwkMessage(ctx, packet);
}

void WriteQwkPlaceholder(Context& ctx, QwkPacket& packet, const MessageHeader& header, std::string_view text) {
  BeginQwkMessage(ctx, packet, header);
  AppendFiltered(ctx, packet, text);
  ++packet.PartLines;
  EndQwkMessage(ctx, packet);
}

uint32_t PacketBlocks(const QwkPacket& packet) {
  return static_cast<uint32_t>(packet.Messages.Size() / QwkBlockSize);
}

uint32_t PacketKBytes(const QwkPacket& packet) { return PacketBlocks(packet) / 8; }

void CloseMessagesDat(Context& ctx, QwkPacket& packet) {
  EndQwkConference(ctx, packet);
  ClosePacketOutput(ctx, packet.Messages);
  if (!packet.PersonalIndex.IsOpen()) return;
  bool keep = packet.PersonalIndex.Size() > 0 && ctx.control.SendNdx;
  std::string path = packet.PersonalIndex.File.Path;
  if (keep) {
    ClosePacketOutput(ctx, packet.PersonalIndex);
  } else {
    AbandonPacketOutput(ctx, packet.PersonalIndex);
    (void)dos::DeleteFile(path);  // an empty index left behind harms no reader
  }
}

void ClosePacketFiles(Context& ctx, QwkPacket& packet) {
  AbandonPacketOutput(ctx, packet.ConferenceIndex);
  AbandonPacketOutput(ctx, packet.PersonalIndex);
  AbandonPacketOutput(ctx, packet.Messages);
  packet.InMessage = false;
  packet.Current = nullptr;
}

}  // namespace kavel
