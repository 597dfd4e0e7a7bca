// GSZ/DSZ stand-in: takes the DSZ command tail the door builds and runs the
// matching lrzsz program (sz, sx, sb, rz, rx, rb) with its standard input
// and output on the COM port's line, which DOS_COM<n> names: a tty path,
// "fd:<N>", "fd:<R>,<W>" or "stdio"; unset, /dev/ttyS<n-1>.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "standins/common.h"
#include "standins/dsz_command.h"
#include "standins/receive_relay.h"

using namespace kavel::standin;

namespace {

bool ParseFd(const std::string& s, int& fd) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  fd = std::atoi(s.c_str());
  return fcntl(fd, F_GETFD) >= 0;
}

// The line's read and write descriptors; false when it is not there.
bool OpenLine(int port, int& in, int& out) {
  std::string name = "DOS_COM" + std::to_string(port);
  const char* value = std::getenv(name.c_str());
  std::string line = value ? value : "/dev/ttyS" + std::to_string(port - 1);
  if (line == "stdio") {
    in = STDIN_FILENO, out = STDOUT_FILENO;
    return true;
  }
  if (line.rfind("fd:", 0) == 0) {
    std::string rest = line.substr(3);
    size_t comma = rest.find(',');
    if (comma == std::string::npos) return ParseFd(rest, in) && (out = in, true);
    return ParseFd(rest.substr(0, comma), in) && ParseFd(rest.substr(comma + 1), out);
  }
  in = out = open(line.c_str(), O_RDWR | O_NOCTTY);
  return in >= 0;
}

std::string FindLrzsz(const std::string& program) {
  std::string path = FindTool(program);
  return path.empty() ? FindTool("l" + program) : path;  // lsz, lrz, ...
}

}  // namespace

int main(int argc, char** argv) {
  const char* self = "gsz";
  DszCommand dsz = ParseDszTail(std::vector<std::string>(argv + 1, argv + argc));
  if (!dsz.error.empty()) {
    Complain(self, dsz.error);
    return 1;
  }
  LrzszCall call = MapToLrzsz(dsz);
  std::string program = FindLrzsz(call.program);
  if (program.empty()) {
    Complain(self, "lrzsz's " + call.program + " not found on PATH");
    return 1;
  }

  std::vector<std::string> args = {program};
  args.insert(args.end(), call.options.begin(), call.options.end());
  bool allThere = true;
  std::string receiveDir;
  if (call.sends) {
    std::vector<std::string> names;
    for (const std::string& f : dsz.files) {
      if (f[0] == '@') {
        if (!ReadListFile(f, names)) {
          Complain(self, "cannot read the list " + f);
          allThere = false;
        }
      } else {
        names.push_back(f);
      }
    }
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      std::string native = Native(name);
      struct stat st;
      if (stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        paths.push_back(native);
      } else {
        Complain(self, "no file " + name);
        allThere = false;
      }
    }
    if (paths.empty()) {
      Complain(self, "nothing to send");
      return 1;
    }
    // lrzsz reads no "@" lists: the names go on its command line.
    args.push_back("--");
    args.insert(args.end(), paths.begin(), paths.end());
  } else if (call.takesFileName) {
    if (dsz.files.size() != 1) {
      Complain(self, "X-modem receives one named file");
      return 1;
    }
    // lrzsz refuses a path with directories in restricted mode: it
    // receives the bare name in that file's directory.
    std::string target = Native(dsz.files[0]);
    if (target.empty()) {
      Complain(self, "no such directory for " + dsz.files[0]);
      return 1;
    }
    size_t slash = target.rfind('/');
    if (slash != std::string::npos) {
      receiveDir = slash ? target.substr(0, slash) : "/";
      target = target.substr(slash + 1);
    }
    args.push_back("--");
    args.push_back(target);
  }

  int in = -1, out = -1;
  if (!OpenLine(dsz.port, in, out)) {
    Complain(self, "COM" + std::to_string(dsz.port) + " is not available");
    return 1;
  }
  RunOptions options;
  options.stdinFd = in;
  options.stdoutFd = out;
  options.workDir = receiveDir;
  // A receiver on a tty goes through the relay, so that its last word
  // reaches the sender.
  int code = !call.sends && isatty(in) ? RunRelayed(args, options, in, out) : Run(args, options);
  if (code == 0 && !allThere) code = 1;
  return code;
}
