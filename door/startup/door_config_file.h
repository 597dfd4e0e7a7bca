// KAVEL.CNF, the door's configuration file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kavel {

struct Context;

// Reads KAVEL.CNF from HostDir, else DataDir; without it the defaults stay.
// Conference lines and the caller's SP line go into the conference table,
// IR lines into the serial port table. Every line the door does not use,
// or whose value is not valid for its keyword, is a WARNING in the
// activity log naming the file, the line, the keyword and what is used
// instead; the values keep their meaning.
void ReadDoorConfig(Context& ctx);

// What a setup check learns of KAVEL.CNF: the file read (empty when there
// is none), why it could not be read, and one finding per problem of a
// line. Reads into ctx as ReadDoorConfig does, but a conference line out
// of its columns is a finding instead of the end of the run, and the
// directory of every conference and SP line (whoever's) is looked at.
struct ConfigLineFinding {
  size_t Line = 0;
  std::string Text;  // "MA value ... is not a number, using 0"
};
struct DoorConfigCheck {
  std::string Path;        // DOS path of the file read
  std::string ReadError;   // "I/O error [5] ... (facts)" when it could not be read
  std::vector<ConfigLineFinding> Findings;
  bool ByteOrderMark = false;  // the file begins with UTF-8's (skipped)
};
DoorConfigCheck CheckDoorConfig(Context& ctx);

}  // namespace kavel
