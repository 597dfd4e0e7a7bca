// The caller's record in the host's USER.CTL, found through USER.IDX.
#pragma once

#include <string_view>

#include "door/records/host_user_record.h"

namespace kavel {

struct Context;

// The door's look-up of the caller (key upper-cased here as well) into
// ctx.hostUser; remembers the record number and path for PutHostUser.
bool GetHostUser(Context& ctx, std::string_view key);
void PutHostUser(Context& ctx);

}  // namespace kavel
