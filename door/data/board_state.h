// Board-wide values read at start-up: the caller's password class, the
// schedule and the node's activity record.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

struct BoardState {
};

}  // namespace kavel
