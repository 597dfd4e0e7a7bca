// What an upload owes the caller's records for the replies it posted: the
// count for the caller's record, time-bank credit and netmail credits.
// Settled once, at the upload's end or, when the call ends in the middle
// of one, at log-off.
#pragma once

#include <cstdint>

namespace kavel {

struct UploadAccounts {
  bool Pending = false;  // replies are being posted, not yet settled
  uint16_t RepliesPosted = 0;
  uint16_t NetmailCreditsUsed = 0;
};

}  // namespace kavel
