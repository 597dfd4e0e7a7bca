// The reading of an upload's replies: the REP's reply file (BoardId +
// ".MSG" in the work directory) or any other reply source, every reply
// through the poster, and at the end the caller's counters, time bank and
// netmail credits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/core/upload_accounts.h"
#include "door/upload/upload_outcome.h"

namespace kavel {

struct Context;
struct Conference;
class ReplySource;

// Reads and posts the whole reply file, then deletes it. Failed when the
// file does not begin with the board's name. When the call ends in the
// middle (a fatal error), what was posted so far travels up with the
// exception for log-off to settle.
// `tally`, when given, gets what the replies came to.
UploadOutcome ReadReplies(Context& ctx, UploadTally* tally = nullptr);
// Every reply of `source` through the poster, then the source's Finish and
// the accounts; as ReadReplies once its file is open.
void PostReplies(Context& ctx, ReplySource& source, UploadTally* tally);
// The end of an upload: the replies posted go to the caller's counters,
// time bank and netmail credits. Runs once per upload (it clears Pending
// first), at its end or, when the call ends in the middle of one, at
// log-off.
void SettleUploadAccounts(Context& ctx, UploadAccounts& accounts);

// The character filter of a text line being posted into `conference`, by
// its 7-bit flag; tearSeen is set by a tear line.
std::string CleanReplyLine(const Conference& conference, std::string_view line, bool& tearSeen);

// Day of the week of "MM-DD-YY" (a month or day may begin with a blank):
// 1 Sunday .. 7 Saturday; years 00-79 are 20xx.
uint8_t WeekdayOf(std::string_view date);

}  // namespace kavel
