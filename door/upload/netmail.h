// Netmail for a reply about to be posted: whether it is netmail, its
// destination net and node (from an address line, a ";NM:" line, the
// origin line of the message it answers, or the nodelist by name), the
// move into the network's netmail conference, the credit check and the
// nodelist check. Problems go into ctx.replies.ReplyNote.
#pragma once

#include <string_view>

namespace kavel {

struct Context;
struct Conference;

inline constexpr std::string_view NodelistName = "NODELIST.BBS";

// May change `conference` to the network's netmail conference.
void RouteNetmail(Context& ctx, Conference*& conference);

// True when a text line of the reply is a "." netmail command (.FR, .FA,
// ...); the reply's read position is kept.
bool FindRedirectCommand(Context& ctx);

// The address from the ".ORIGIN:" line of the referenced message, when that
// message comes from the reply's addressee; sets NewHeader's Net and Node.
bool OriginOfReply(Context& ctx, Conference& conference);

// The address of the system whose sysop is the reply's addressee, from
// HostDir\NODELIST.BBS; sets NewHeader's Net and Node.
bool NodelistByName(Context& ctx);

}  // namespace kavel
