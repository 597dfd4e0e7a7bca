// The REP upload's own working state while its replies are posted: what it
// owes the caller's records, whether the duplicate check has run yet, and
// the duplicate check's index and what its posts saw of other nodes, for
// each conference posted into.
#pragma once

#include <map>
#include <string>

#include "door/core/duplicate_index_state.h"
#include "door/core/upload_accounts.h"
#include "door/data/message_base.h"
#include "door/upload/upload_outcome.h"

namespace kavel {

struct UploadJob {
  UploadAccounts Accounts;
  UploadTally Tally;  // its Posted is Accounts.RepliesPosted
  bool FirstReplyOfPacket = true;
  // By the conference's directory; built on the first check of the upload.
  std::map<std::string, DuplicateIndex> Duplicates;
  // By the conference's directory, from its first post.
  std::map<std::string, BasePosting> Posting;
};

}  // namespace kavel
