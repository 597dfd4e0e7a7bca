// The door's name and version as it shows them (usage screen, greeting, log).
#pragma once

#include <string_view>

namespace kavel {

inline constexpr std::string_view DoorNameAndVersion = "KAVEL 1.9";

}  // namespace kavel
