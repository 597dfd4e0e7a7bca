// Bulletins changed since the caller's last download, copied into the
// packet as BLT-0.<n>.
#pragma once

#include <cstdint>

namespace kavel {

struct Context;

// Returns the number of bulletins copied.
uint32_t NewBulletinScan(Context& ctx);

}  // namespace kavel
