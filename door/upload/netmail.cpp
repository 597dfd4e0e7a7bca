/*
 * Decides for one reply whether it is netmail and where it goes, without posting anything.
 * RouteNetmail reads the first text line for an address; failing that, it may take one from the
 * origin line of the answered message or from the nodelist by name. An address found then passes
 * the credit test, the choice of conference and the nodelist check, in that order. The helpers
 * store Net and Node through SetAddress, and a non-empty Note records what stood in the way.
 */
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
#include "door/upload/reply_source.h"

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

// The words are stored as signed 16-bit values, so net 40000 becomes -25536; code that prints or
// compares them casts back to uint16_t first.
void SetAddress(NetmailRoute& route, uint16_t net, uint16_t node) {
  route.Net = static_cast<int16_t>(net);
  route.Node = static_cast<int16_t>(node);
}

bool InNetmailConference(const Conference& conference) { return (conference.Flags & FlagNetmail) != 0; }

std::string NodelistPath(const Context& ctx) {
  const std::string& dir = ctx.session.HostDir;
  if (dir.empty()) return std::string(NodelistName);
  char last = dir.back();
  std::string sep = (last == '\\' || last == '/' || last == ':') ? "" : dir[0] == '/' ? "/" : "\\";
  return dir + sep + std::string(NodelistName);
}

// The address must be a line of the nodelist.
void CheckNodelist(Context& ctx, NetmailRoute& route) {
  TextFile list;
  if (OpenText(ctx, list, NodelistPath(ctx), TextRead).Failed()) {
    route.Note = "Nodelist not found";
    return;
  }
  const std::string key = ZeroPad(NumberText(static_cast<uint16_t>(route.Net)), 3) + "/" +
                          ZeroPad(NumberText(static_cast<uint16_t>(route.Node)), 3);
  // The failure is noted first and cleared when a line starts with the key, such as "005/012" for
  // net 5, node 12.
  route.Note = "Cannot locate Net/Node " + key + " in the Nodelist";
  std::string line;
  while (list.ReadLine(line)) {
    if (line.compare(0, 7, key) == 0 && line.size() >= 7) {
      route.Note.clear();
      break;
    }
  }
  CloseText(ctx, list);
}

// True when a text line of the reply is a "." netmail command (.FR, .FA,
// ...); the text stays where it is, for the poster.
bool FindRedirectCommand(Context& ctx, ReplyText& text) {
  static constexpr std::string_view Codes[] = {"FA", "FR", "RA", "DX", "CS",
                                               "CY", "RR", "GM", "GQ", "GL"};
  const ColourTable& c = ctx.session.Colours;
  bool found = false;
  // The callback returns true to go on and false once a code is found, so the caller is told of
  // the first one only. Just the two letters after the dot count, in either case: ".fr" is found
  // as FR.
  text.ReadAhead([&](const std::string& line) {
    if (line.size() <= 2 || line[0] != '.') return true;
    const std::string code = UpperText(line.substr(1, 2));
    for (std::string_view known : Codes) {
      if (code != known) continue;
      SendText(ctx, c.ColourBold + c.ColourRed + "Found ." + code +
                        " command -- attempting to redirect to Netmail conference\r\n");
      found = true;
      break;
    }
    return !found;
  });
  return found;
}

// The address from the ".ORIGIN:" line of the referenced message, when that
// message comes from the reply's addressee.
bool OriginOfReply(Context& ctx, const Reply& reply, Conference& conference, NetmailRoute& route) {
  OpenConferenceBase(ctx, conference);  // the range as it is now
  const uint16_t ref = reply.Reference;
  // Record Low is the base's control record, no message.
  if (ref <= conference.Low || ref > conference.High) return false;
  MessageHeader original;
  ReadHeader(ctx, conference, ref, original);
  // Only the sender is put in upper case here; Addressee must already be.
  if (UpperText(original.From) != reply.Addressee) return false;

  MessageTextReader reader;
  std::vector<std::string> lines;
  const bool haveText = ReadMessageText(ctx, reader, conference, ref, lines);
  CloseMessageText(ctx, reader);
  if (!haveText) return false;
  for (const std::string& line : lines) {
    uint16_t net = 0, node = 0;
    if (!OriginLineAddress(line, net, node)) continue;
    SetAddress(route, net, node);
    return true;
  }
  return false;
}

// The address of the system whose sysop is the reply's addressee, from
// HostDir\NODELIST.BBS.
bool NodelistByName(Context& ctx, const Reply& reply, NetmailRoute& route) {
  // An empty addressee would match the first line read, since every text ends in an empty one.
  if (!ctx.session.Opt.NodelistCheck || reply.Addressee.empty()) return false;
  TextFile list;
  if (OpenText(ctx, list, NodelistPath(ctx), TextRead).Failed()) return false;
  const size_t n = reply.Addressee.size();
  bool found = false;
  std::string line;
  while (!found && list.ReadLine(line)) {
    if (line.size() > LongestNodelistLine) line.resize(LongestNodelistLine);
    // The address is taken before the line is cut. For "123/045 Board, Ann Lee (note)" the cut and
    // trim leave a line whose last seven characters match ANN LEE.
    const std::string address = line.substr(0, 7);
    const size_t remark = line.find('(');
    if (remark != std::string::npos) line.resize(remark);
    line = TrimRight(line);
    if (line.size() < n || UpperText(line.substr(line.size() - n)) != reply.Addressee) continue;
    uint16_t net = 0, node = 0;
    if (address.size() < 7 || !ParseNumber(address.substr(0, 3), net)) net = 0;
    if (address.size() < 7 || !ParseNumber(address.substr(4, 3), node)) node = 0;
    SetAddress(route, net, node);
    found = true;
  }
  CloseText(ctx, list);
  return found;
}

}  // namespace

bool OriginLineAddress(std::string_view line, uint16_t& net, uint16_t& node) {
  // ".ORIGIN: 123/045" is exactly 16 characters long: the net sits at offset 9, the slash at 12
  // and the node at 13, giving 123 and 45.
  if (!line.starts_with(".ORIGIN:") || line.size() < 16 || line[12] != '/') return false;
  return ParseNumber(line.substr(9, 3), net) && ParseNumber(line.substr(13, 3), node);
}

NetmailRoute RouteNetmail(Context& ctx, ReplyText& text, const Reply& reply, Conference& conference,
                          uint16_t creditsUsed) {
  NetmailRoute route;
  route.Target = &conference;
  route.Reference = reply.Reference;

  std::string first = text.FirstLine();
  bool verify = true;
  if (first.starts_with("->")) {
    first.erase(0, 2);
    route.RemoteAddressee = true;
  }

  uint16_t net = 0, node = 0;
  // The bare form has fixed columns, so "123/045" is read as an address, while "5/12" is treated
  // like a line without one.
  if (first.size() == 7 && first[3] == '/') {
    if (ParseNumber(first.substr(0, 3), net) && ParseNumber(first.substr(4, 3), node)) {
      SetAddress(route, net, node);
      route.IsNetmail = route.SkipAddressLine = route.RemoteAddressee = true;
    } else {
      route.Note = "Netmail Net/Node not specified correctly (" + first + ")";
    }
  } else if (UpperText(first.substr(0, 4)) != ";NM:") {
    const bool netmailConference = InNetmailConference(conference);
    const bool redirect = netmailConference ? false : FindRedirectCommand(ctx, text);
    if ((netmailConference || redirect) && route.Reference != 0) {
      route.IsNetmail = OriginOfReply(ctx, reply, conference, route);
      if (route.IsNetmail)
        RedLine(ctx, "Netmail Net/Node not specified -- using original message origin");
    }
    if ((netmailConference || redirect) && !route.IsNetmail) {
      route.IsNetmail = NodelistByName(ctx, reply, route);
      if (route.IsNetmail)
        RedLine(ctx, "Netmail Net/Node not specified -- using automatic Nodelist lookup");
    }
    // An address taken from the origin or the nodelist needs no check.
    verify = false;
    route.RemoteAddressee = route.IsNetmail;
  } else {
    route.RemoteAddressee = true;
    const std::string rest = first.substr(4);
    // Widths are free in this form: ";NM:1234/56" gives net 1234, node 56.
    const size_t slash = rest.find('/');
    if (slash != std::string::npos && ParseNumber(rest.substr(0, slash), net) &&
        ParseNumber(rest.substr(slash + 1), node)) {
      SetAddress(route, net, node);
      route.IsNetmail = true;
    }
    if (!route.IsNetmail)
      route.Note = "Netmail Net/Node not specified correctly (" + rest.substr(0, 7) + ")";
  }

  if (route.IsNetmail) {
    // Mail within the board's own net is free unless all netmail is charged. creditsUsed stands
    // for netmails earlier in the upload: with 3 credits, 2 used lets this one pass and 3 used
    // refuses it.
    const bool charged = static_cast<uint16_t>(route.Net) != ctx.board.OwnNet || ctx.board.ChargeAllNetmail;
    if (charged && ctx.hostUser.NetmailCredits <= creditsUsed) {
      route.Note = "Insufficient Netmail Credits";
    } else {
      Conference* target = NetmailConferenceOf(ctx, conference.NetId, &conference);
      if (!target) {
        route.Note = "Network does not have a Netmail conference";
      } else if (target != &conference) {
        route.Target = target;
        // The number names a message of the conference being left and would point at an unrelated
        // one in the new conference.
        route.Reference = 0;
      }
      // Runs only while Note is empty, because CheckNodelist overwrites it and would wipe or
      // replace the note about a missing conference.
      if (ctx.session.Opt.NodelistCheck && verify && route.Note.empty()) CheckNodelist(ctx, route);
    }
  } else {
    SetAddress(route, 0, 0);
    // An earlier note, such as the one quoting a malformed address, is more exact and stays.
    if (InNetmailConference(*route.Target) && route.Note.empty()) route.Note = "Netmail Net/Node not specified";
  }

  // Comes last because it looks at the final target and may overwrite Node, which the nodelist
  // check still needs as the destination.
  if (IsNetStatusConference(ctx, *route.Target)) {
    const auto user = static_cast<int16_t>(ctx.hostUser.UserNumber);
    if (InNetmailConference(*route.Target))
      route.NetStatusSender = user;
    else
      route.Node = user;
  }
  return route;
}

}  // namespace kavel
