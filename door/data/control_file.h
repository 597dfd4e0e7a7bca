// The door's own control file KAVEL.CTL: one 96-byte record per door user,
// and the per-user conference settings KAVELUSR\<stamp>.CTL.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

struct ControlRecord {
  std::string Name;
};

}  // namespace kavel
