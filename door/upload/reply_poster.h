// Posting one reply into the host's message base: the conference's rules,
// the diversion of a rule-breaking reply to the sysop's conference, the
// header fields, the duplicate check, the netmail charge, the text with its
// ";rep:" line and tag line, and the reply chain.
#pragma once

namespace kavel {

struct Context;
struct Conference;

// Posts the reply whose header block was read last (ctx.replies) into
// `conference` (none when it does not exist: the reply then carries a
// ReplyNote and goes to the sysop). Reads or skips the reply's text blocks.
void PostReply(Context& ctx, Conference* conference);

}  // namespace kavel
