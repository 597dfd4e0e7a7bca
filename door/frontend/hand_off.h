// Handing the caller to the door: the node's drop file GTUSER.BBS written
// as the host writes it, and the door started for that node on the same
// connection, with the node's lock handed down.
#pragma once

#include <cstdint>
#include <string>

#include "door/frontend/caller_line.h"
#include "door/frontend/node_pick.h"

namespace kavel {

struct FrontSettings;

struct DropFileValues {
  std::string Name;          // the host's spelling, "First Last" or one word
  std::string Authorities;   // one word; "-" when the class gives none
  std::string Speed;         // the connection's speed text
  bool Ansi = true;
  uint16_t Minutes = 60;     // the time the caller may stay
  uint16_t LogonMinute = 0;  // minute of the day the call began
};

// The drop file's one line (without its line end).
std::string DropFileLine(const DropFileValues& values);

// Writes the drop file into the node's directory (replacing it whole);
// false when it cannot be written, `why` saying so for the log.
bool WriteDropFile(const std::string& hostDir, const DropFileValues& values, std::string& why);
void RemoveDropFile(const std::string& hostDir);

// Starts the door for `node` on the caller's line (the descriptors `in`
// and `out`), waits for it and returns its exit code; -1 when it could not
// be started. The drop file is removed after it. `errors` is where the
// door's standard error goes.
int RunDoor(const FrontSettings& settings, NodeChoice& node, LineMode mode, int in, int out, int errors);

}  // namespace kavel
