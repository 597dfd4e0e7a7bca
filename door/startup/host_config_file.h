// GT.CNF: the host's settings the door reads, its colours among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace kavel {

struct Context;
struct Session;

// What reading GT.CNF came to: the file could not be opened (the DOS error
// and the errno behind it), or the first value the door cannot use (a node
// number out of range) with its line; and the line each key was taken from.
struct HostConfigRead {
  std::string Path;  // DOS path
  dos::Result OpenError;
  int Errno = 0;
  size_t FaultLine = 0;
  std::string Fault;  // "LN value \"300\" is not a node number from 0 to 255"
  std::map<std::string, size_t> KeyLines;
};

// GT.CNF in HostDir, then the directory defaults that depend on it (its
// colour lines kept for ApplyHostColours); a file
// that cannot be opened or holds a value the door cannot use comes back in
// the result, for the caller to end on or report.
HostConfigRead LoadHostConfig(Context& ctx);

// LoadHostConfig, ending the run with a usage error (exit code 3) on what
// it comes back with.
void ReadHostConfig(Context& ctx);

// The colour lines of GT.CNF into the colour table's slots, in file order.
void ApplyHostColours(Session& s);

// One GT.CNF colour value into a slot "\e[i;3f;4bm"; an empty slot (no
// ANSI) is left alone.
void SetColourValue(std::string& slot, std::string_view value, bool foreground);

}  // namespace kavel
