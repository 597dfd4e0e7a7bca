// The poster: every reply of an upload, whatever packet format it came in,
// goes through the board's rules here. A control message goes to the
// control-message handler; any other is routed for netmail and posted into
// the host's message base: the conference's rules, the diversion of a
// rule-breaking reply to the sysop's conference, the header fields, the
// duplicate check, the netmail charge, the text with its ";rep:" line and
// tag line, and the reply chain.
#pragma once

#include <cstdint>

namespace kavel {

struct Context;
struct Reply;
struct NetmailRoute;
struct UploadJob;
class ReplyText;

// What became of a reply: posted (where the route says, or diverted to the
// sysop), dropped (not from the caller, awaiting approval, nowhere to
// divert to) or found to be a duplicate.
enum class [[nodiscard]] PostResult : uint8_t { Posted, Dropped, Duplicate };

// The line that parts the replies on the caller's screen.
void ShowReplySeparator(Context& ctx);

// One reply of the upload, its text in `text`: a control message is
// carried out for its conference; any other is routed and posted, or
// diverted to the sysop when its conference does not exist (or it is for a
// mailbox). Counts what became of it in the upload's tally.
void TakeReply(Context& ctx, UploadJob& upload, ReplyText& text, Reply reply);

// Posts `reply` by its route (a route with a Note goes to the sysop's
// conference; one without a Target is a conference that does not exist).
// Reads or skips the reply's text; counts the post and its netmail charge
// in the upload's accounts at once, so that a call cut short settles them.
PostResult PostReply(Context& ctx, UploadJob& upload, ReplyText& text, const Reply& reply,
                     const NetmailRoute& route);

}  // namespace kavel
