// Posting one reply into the host's message base: the conference's rules,
// the diversion of a rule-breaking reply to the sysop's conference, the
// header fields, the duplicate check, the netmail charge, the text with its
// ";rep:" line and tag line, and the reply chain.
#pragma once

#include <cstdint>

namespace kavel {

struct Context;
struct Reply;
struct NetmailRoute;
struct UploadJob;
class ReplyFile;

// What became of a reply: posted (where the route says, or diverted to the
// sysop), dropped (not from the caller, awaiting approval, nowhere to
// divert to) or found to be a duplicate.
enum class [[nodiscard]] PostResult : uint8_t { Posted, Dropped, Duplicate };

// Posts `reply` by its route (a route with a Note goes to the sysop's
// conference; one without a Target is a conference that does not exist).
// Reads or skips the reply's text; counts the post and its netmail charge
// in the upload's accounts at once, so that a call cut short settles them.
PostResult PostReply(Context& ctx, UploadJob& upload, ReplyFile& reader, const Reply& reply,
                     const NetmailRoute& route);

}  // namespace kavel
