// Netmail for a reply about to be posted: whether it is netmail, its
// destination net and node (from an address line, a ";NM:" line, the
// origin line of the message it answers, or the nodelist by name), the
// move into the network's netmail conference, the credit check and the
// nodelist check. What the router decided comes back as a NetmailRoute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

struct Context;
struct Conference;
struct Reply;
class ReplyText;

inline constexpr std::string_view NodelistName = "NODELIST.BBS";

// Where a reply goes and what its header carries for the network.
struct NetmailRoute {
  Conference* Target = nullptr;  // the reply's conference, or its network's netmail conference
  std::string Note;              // why it goes to the sysop instead; empty: it does not (at most 79)
  bool IsNetmail = false;
  bool RemoteAddressee = false;  // the addressee is on another system
  bool SkipAddressLine = false;  // the text's first line is the address
  uint16_t Reference = 0;        // cleared by a move into the netmail conference
  int16_t Net = 0, Node = 0;
  // A net-status reply in a netmail conference carries the caller's user
  // number here (header Replies[2]); elsewhere it goes into Node.
  int16_t NetStatusSender = 0;
};

// The sender's net and node of an origin line: ".ORIGIN:" whose
// characters 10-16 are "nnn/nnn"; false for any other line.
bool OriginLineAddress(std::string_view line, uint16_t& net, uint16_t& node);

// The route of `reply` from `conference`, read at the top of its text
// without reading on; creditsUsed counts the upload's charged netmails so
// far.
NetmailRoute RouteNetmail(Context& ctx, ReplyText& text, const Reply& reply, Conference& conference,
                          uint16_t creditsUsed);

}  // namespace kavel
