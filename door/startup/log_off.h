// The door's log-off: "G" the goodbye form (hangs up a remote caller when
// G)oodbye is available), any other answer the quit form. It runs once, at
// the program entry, after whatever ended the call has unwound.
#pragma once

#include "door/core/upload_accounts.h"

namespace kavel {

struct Context;

// Settles what an upload cut short still owes (`unsettled`) on the way.
// Returns the host's exit code: ExitGoodbyeOffered or ExitNoGoodbye.
int LogOff(Context& ctx, char answer, const UploadAccounts& unsettled = {});

}  // namespace kavel
