// The reply reader: reads BoardId + ".MSG" from the work directory block by
// block, hands control messages to ControlCommand and every other reply to
// the netmail router and PostReply, and settles the caller's counters, time
// bank and netmail credits at the end. The reply state is ctx.replies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/core/reply_state.h"
#include "door/upload/upload_outcome.h"

namespace kavel {

struct Context;

// Reads and posts the whole reply file, then deletes it. Failed when the
// file does not begin with the board's name.
UploadOutcome ReadReplies(Context& ctx);
// The end of an upload: the replies posted go to the caller's counters,
// time bank and netmail credits. Runs once per upload, at its end or, when
// the call ends in the middle of one, at log-off.
void SettleUploadAccounts(Context& ctx, UploadAccounts& accounts);

// The next text line of the current reply (E3h ends a line and is not
// returned). At the reply's end atEnd is set and the characters after the
// last E3h come back (the last block's trailing blanks and NULs removed).
// blocksLeft counts the reply's text blocks not yet read; it never runs
// past the end of the file. A line is cut to 255 characters.
std::string NextReplyLine(Context& ctx, uint16_t& blocksLeft, bool& atEnd);

// Where NextReplyLine reads, so a look ahead can go back to it.
struct ReplyReadPosition {
  uint32_t NextBlock = 0;
  uint16_t BlockLength = 0, BlockPos = 0;
  uint8_t Block[ReplyBlockSize] = {};
};
ReplyReadPosition SaveReplyPosition(const Context& ctx);
void RestoreReplyPosition(Context& ctx, const ReplyReadPosition& position);

// Reads past the current reply's text blocks that were not read yet.
void SkipReplyText(Context& ctx);

// The character filter of a text line being posted, by the current
// conference's 7-bit flag; tearSeen is set by a tear line.
std::string CleanReplyLine(Context& ctx, std::string_view line, bool& tearSeen);

// Day of the week of "MM-DD-YY" (a month or day may begin with a blank):
// 1 Sunday .. 7 Saturday; years 00-79 are 20xx.
uint8_t WeekdayOf(std::string_view date);

}  // namespace kavel
