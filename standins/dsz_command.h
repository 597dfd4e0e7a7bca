// The DSZ command tails the door builds, taken apart and turned into an
// lrzsz command line:
//   port 2 sp 19200 es 0 14400 ha bo sz -m -S @C:KAVEL.LST
//   portx 03F8,4 sp 38400 es 0 14400 ha bo rc NONAME.REP
#pragma once

#include <string>
#include <vector>

namespace kavel::standin {

struct DszCommand {
  int port = 1;              // COM port, from "port" or by "portx" address
  std::string command;       // sz sx sb rz rx rc rb
  std::vector<std::string> options;  // the DSZ letters after the command
  std::vector<std::string> files;    // file arguments, "@" lists as given
  std::string error;         // why the tail was not understood
};

DszCommand ParseDszTail(const std::vector<std::string>& args);

// The COM port (1-4) at a PC I/O base address ("03F8"), 0 for another.
int PortAtAddress(const std::string& hex);

// The file names of an "@" list argument: "@C:KAVEL.LST" is KAVEL.LST in the
// current directory (the drive alone names its current directory), else
// the DOS path after "@". One name per line; blank lines skipped. False
// when the list cannot be read.
bool ReadListFile(const std::string& argument, std::vector<std::string>& names);

// The lrzsz program and its options for a DSZ command ("sx -k" is "sx -k",
// "rc" is "rx -c"); DSZ options lrzsz lacks or means otherwise are
// dropped. Empty program for an unknown command.
struct LrzszCall {
  std::string program;
  std::vector<std::string> options;
  bool sends = false;
  bool takesFileName = false;  // X-modem receive names its file
};
LrzszCall MapToLrzsz(const DszCommand& dsz);

}  // namespace kavel::standin
