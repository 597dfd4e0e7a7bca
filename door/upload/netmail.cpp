#include "door/upload/netmail.h"

#include <cstring>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/data/conference_table.h"
#include "door/data/message_base.h"
#include "door/data/message_text.h"
#include "door/records/qwk_format.h"
#include "door/records/text_helpers.h"
#include "door/terminal/output.h"
#include "door/upload/reply_reader.h"

namespace kavel {

namespace {

constexpr size_t LongestNodelistLine = 80;

// Digits only (blanks around them allowed), at most a word.
bool ParseNumber(std::string_view text, uint16_t& value) {
  std::string t = TrimLeft(TrimRight(text));
  if (t.empty() || t.size() > 5) return false;
  uint32_t v = 0;
  for (char ch : t) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + static_cast<uint32_t>(ch - '0');
  }
  if (v > 65535) return false;
  value = static_cast<uint16_t>(v);
  return true;
}

void SetAddress(Context& ctx, uint16_t net, uint16_t node) {
  ctx.replies.NewHeader.Net = static_cast<int16_t>(net);
  ctx.replies.NewHeader.Node = static_cast<int16_t>(node);
}

bool InNetmailConference(const Context& ctx) {
  return (ctx.conferences.CurrentFlags & FlagNetmail) != 0;
}

// The reply's first text line as its first block holds it, read without
// moving the reply's read position.
std::string FirstLineOfReply(Context& ctx) {
  ReplyState& r = ctx.replies;
  if (r.BlockPos < r.BlockLength) {
    // QWKE lines were read off the top: the text goes on inside this block.
    const ReplyReadPosition start = SaveReplyPosition(ctx);
    uint16_t left = r.TextBlocks;
    bool atEnd = false;
    std::string first = NextReplyLine(ctx, left, atEnd);
    RestoreReplyPosition(ctx, start);
    return first;
  }
  if (r.TextBlocks == 0 || r.NextBlock >= r.FileBlocks || r.NextBlock >= r.ReplyEnd) return {};
  uint8_t block[ReplyBlockSize];
  std::memset(block, ' ', sizeof block);
  size_t got = 0;
  // A block that cannot be read stays blank: no first line to route by.
  (void)r.File.ReadAt(static_cast<uint64_t>(r.NextBlock) * ReplyBlockSize, block, ReplyBlockSize, &got);
  std::string first;
  for (size_t i = 0; i < ReplyBlockSize - 1 && block[i] != static_cast<uint8_t>(QwkLineEnd); ++i)
    first += static_cast<char>(block[i]);
  return first;
}

std::string NodelistPath(const Context& ctx) {
  const std::string& dir = ctx.session.HostDir;
  if (dir.empty()) return std::string(NodelistName);
  char last = dir.back();
  std::string sep = (last == '\\' || last == '/' || last == ':') ? "" : dir[0] == '/' ? "/" : "\\";
  return dir + sep + std::string(NodelistName);
}

// Step 6.3: the address must be a line of the nodelist.
void CheckNodelist(Context& ctx) {
  ReplyState& r = ctx.replies;
  TextFile list;
  if (OpenText(ctx, list, NodelistPath(ctx), TextRead, OnFailure::Report) != 0) {
    r.ReplyNote = "Nodelist not found";
    return;
  }
  const std::string key =
      ZeroPad(NumberText(static_cast<uint16_t>(r.NewHeader.Net)), 3) + "/" +
      ZeroPad(NumberText(static_cast<uint16_t>(r.NewHeader.Node)), 3);
  r.ReplyNote = "Cannot locate Net/Node " + key + " in the Nodelist";
  std::string line;
  while (list.ReadLine(line)) {
    if (line.compare(0, 7, key) == 0 && line.size() >= 7) {
      r.ReplyNote.clear();
      break;
    }
  }
  CloseText(ctx, list);
}

}  // namespace

void RouteNetmail(Context& ctx, Conference*& conference) {
  ReplyState& r = ctx.replies;
  if (!conference) return;

  std::string first = FirstLineOfReply(ctx);
  bool verify = true;
  if (first.starts_with("->")) {
    first.erase(0, 2);
    r.RemoteAddressee = true;
  }

  uint16_t net = 0, node = 0;
  if (first.size() == 7 && first[3] == '/') {
    if (ParseNumber(first.substr(0, 3), net) && ParseNumber(first.substr(4, 3), node)) {
      SetAddress(ctx, net, node);
      r.IsNetmail = r.SkipAddressLine = r.RemoteAddressee = true;
    } else {
      r.ReplyNote = "Netmail Net/Node not specified correctly (" + first + ")";
    }
  } else if (UpperText(first.substr(0, 4)) != ";NM:") {
    const bool netmailConference = InNetmailConference(ctx);
    const bool redirect = netmailConference ? false : FindRedirectCommand(ctx);
    if ((netmailConference || redirect) && r.Reference != 0) {
      r.IsNetmail = OriginOfReply(ctx, *conference);
      if (r.IsNetmail)
        RedLine(ctx, "Netmail Net/Node not specified -- using original message origin");
    }
    if ((netmailConference || redirect) && !r.IsNetmail) {
      r.IsNetmail = NodelistByName(ctx);
      if (r.IsNetmail)
        RedLine(ctx, "Netmail Net/Node not specified -- using automatic Nodelist lookup");
    }
    // An address taken from the origin or the nodelist needs no check.
    verify = false;
    r.RemoteAddressee = r.IsNetmail;
  } else {
    r.RemoteAddressee = true;
    const std::string rest = first.substr(4);
    const size_t slash = rest.find('/');
    if (slash != std::string::npos && ParseNumber(rest.substr(0, slash), net) &&
        ParseNumber(rest.substr(slash + 1), node)) {
      SetAddress(ctx, net, node);
      r.IsNetmail = true;
    }
    if (!r.IsNetmail)
      r.ReplyNote = "Netmail Net/Node not specified correctly (" + rest.substr(0, 7) + ")";
  }

  if (r.IsNetmail) {
    const bool charged =
        static_cast<uint16_t>(r.NewHeader.Net) != ctx.board.OwnNet || ctx.board.ChargeAllNetmail;
    if (charged && ctx.hostUser.NetmailCredits <= r.NetmailCreditsUsed) {
      r.ReplyNote = "Insufficient Netmail Credits";
    } else {
      Conference* target = NetmailConferenceOf(ctx, conference->NetId, conference);
      if (!target) {
        r.ReplyNote = "Network does not have a Netmail conference";
      } else if (target != conference) {
        conference = target;
        SetCurrentConference(ctx, conference);
        r.Reference = 0;
      }
      if (ctx.session.Opt.NodelistCheck && verify && r.ReplyNote.empty()) CheckNodelist(ctx);
    }
  } else {
    SetAddress(ctx, 0, 0);
    if (InNetmailConference(ctx) && r.ReplyNote.empty())
      r.ReplyNote = "Netmail Net/Node not specified";
  }

  if (ctx.conferences.NetStatusConference) {
    const auto user = static_cast<int16_t>(ctx.hostUser.UserNumber);
    if (InNetmailConference(ctx))
      r.NewHeader.Replies[2] = user;
    else
      r.NewHeader.Node = user;
  }
}

bool FindRedirectCommand(Context& ctx) {
  static constexpr std::string_view Codes[] = {"FA", "FR", "RA", "DX", "CS",
                                               "CY", "RR", "GM", "GQ", "GL"};
  ReplyState& r = ctx.replies;
  const ColourTable& c = ctx.session.Colours;
  // The poster reads the text again from where it starts now.
  const ReplyReadPosition start = SaveReplyPosition(ctx);

  bool found = false;
  uint16_t left = r.TextBlocks;
  for (bool atEnd = false; !atEnd && !found;) {
    std::string line = NextReplyLine(ctx, left, atEnd);
    if (line.size() <= 2 || line[0] != '.') continue;
    const std::string code = UpperText(line.substr(1, 2));
    for (std::string_view known : Codes) {
      if (code != known) continue;
      SendText(ctx, c.ColourBold + c.ColourRed + "Found ." + code +
                        " command -- attempting to redirect to Netmail conference\r\n");
      found = true;
      break;
    }
  }

  RestoreReplyPosition(ctx, start);
  return found;
}

bool OriginOfReply(Context& ctx, Conference& conference) {
  ReplyState& r = ctx.replies;
  OpenConferenceBase(ctx, conference);  // the range as it is now
  const uint16_t ref = r.Reference;
  // Record Low is the base's control record, no message.
  if (ref <= conference.Low || ref > conference.High) return false;
  MessageHeader original;
  ReadHeader(ctx, conference, ref, original);
  if (UpperText(original.From) != r.Addressee) return false;

  MessageTextReader reader;
  std::vector<std::string> lines;
  const bool haveText = ReadMessageText(ctx, reader, conference, ref, lines);
  CloseMessageText(ctx, reader);
  if (!haveText) return false;
  for (const std::string& line : lines) {
    if (!line.starts_with(".ORIGIN:") || line.size() < 16 || line[12] != '/') continue;
    uint16_t net = 0, node = 0;
    if (!ParseNumber(line.substr(9, 3), net) || !ParseNumber(line.substr(13, 3), node)) continue;
    SetAddress(ctx, net, node);
    return true;
  }
  return false;
}

bool NodelistByName(Context& ctx) {
  ReplyState& r = ctx.replies;
  if (!ctx.session.Opt.NodelistCheck || r.Addressee.empty()) return false;
  TextFile list;
  if (OpenText(ctx, list, NodelistPath(ctx), TextRead, OnFailure::Report) != 0) return false;
  const size_t n = r.Addressee.size();
  bool found = false;
  std::string line;
  while (!found && list.ReadLine(line)) {
    if (line.size() > LongestNodelistLine) line.resize(LongestNodelistLine);
    const std::string address = line.substr(0, 7);
    const size_t remark = line.find('(');
    if (remark != std::string::npos) line.resize(remark);
    line = TrimRight(line);
    if (line.size() < n || UpperText(line.substr(line.size() - n)) != r.Addressee) continue;
    uint16_t net = 0, node = 0;
    if (address.size() < 7 || !ParseNumber(address.substr(0, 3), net)) net = 0;
    if (address.size() < 7 || !ParseNumber(address.substr(4, 3), node)) node = 0;
    SetAddress(ctx, net, node);
    found = true;
  }
  CloseText(ctx, list);
  return found;
}

}  // namespace kavel
