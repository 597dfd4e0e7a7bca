// The packet's pointer file: the new last-read pointers, which a later
// upload of the caller's reader may send back.
#pragma once

namespace kavel {

struct Context;

// BoardId + ".PTR": 8192, 8192, then each conference's number and new
// last-read pointer.
void WritePointerFile(Context& ctx);

}  // namespace kavel
