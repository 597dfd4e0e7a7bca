// DOOR.ID: the door's name and version, and the control messages and
// features its reply packets may use.
#pragma once

namespace kavel {

struct Context;

inline constexpr char DoorIdName[] = "DOOR.ID";

void WriteDoorId(Context& ctx);

}  // namespace kavel
