// The command interpreter of COMSPEC: "/c copy SOURCE DESTINATION" copies a
// file (DOS paths through the drive mapping; a destination directory keeps
// the file's name), "/c NAME.BAT ..." runs the batch file as a shell
// script, and without arguments an interactive shell starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "standins/common.h"

using namespace kavel::standin;

namespace {

bool EndsWithBat(const std::string& name) {
  return name.size() > 4 && SameName(name.substr(name.size() - 4), ".BAT");
}

// COPY's own switches (/A, /B, /V, /Y, /-Y) change nothing here; anything
// longer that begins with "/" is a native Linux path.
bool IsCopySwitch(const std::string& a) {
  return a[0] == '/' && (a.size() == 2 || (a.size() == 3 && a[1] == '-'));
}

int Copy(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  for (const std::string& a : args)
    if (!a.empty() && !IsCopySwitch(a)) names.push_back(a);
  if (names.empty() || names.size() > 2) {
    std::puts("Required parameter missing");
    return 1;
  }
  std::string source = Native(names[0]);
  struct stat src;
  if (stat(source.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) {
    std::printf("File not found - %s\n", names[0].c_str());
    return 1;
  }
  std::string destDos = names.size() == 2 ? names[1] : ".";
  std::string dest = Native(destDos);
  struct stat dst;
  bool toDirectory = destDos.back() == '\\' || destDos.back() == '/' ||
                     (stat(dest.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode));
  if (toDirectory) {
    std::string dir = destDos;
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    dest = Native(dir + BaseName(source));
  }
  if (stat(dest.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
    std::puts("File cannot be copied onto itself");
    return 1;
  }
  std::ifstream in(source, std::ios::binary);
  std::ofstream out;
  if (!dest.empty()) out.open(dest, std::ios::binary | std::ios::trunc);
  if (dest.empty() || !in || !out) {
    std::printf("Cannot create %s\n", destDos.c_str());
    return 1;
  }
  out << in.rdbuf();
  out.flush();
  if (!out) {
    std::puts("Insufficient disk space");
    return 1;
  }
  std::puts("        1 file(s) copied");
  return 0;
}

int Batch(const std::vector<std::string>& args) {
  std::string path = Native(args[0]);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::puts("Bad command or file name");
    return 1;
  }
  // A batch file from DOS ends its lines in CR LF, which the shell would
  // take as part of each command.
  std::string script;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
    if (*it != '\r') script += *it;
  std::vector<std::string> argv = {"/bin/sh", "-c", script, path};
  argv.insert(argv.end(), args.begin() + 1, args.end());
  return Run(argv);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    const char* shell = std::getenv("SHELL");
    std::string sh = shell && *shell ? shell : "/bin/sh";
    execl(sh.c_str(), sh.c_str(), "-i", static_cast<char*>(nullptr));
    std::perror(sh.c_str());
    return 1;
  }
  if (!SameName(args[0], "/c") || args.size() < 2) {
    std::puts("Only /c COMMAND is understood");
    return 1;
  }
  args.erase(args.begin());
  if (SameName(args[0], "copy")) return Copy({args.begin() + 1, args.end()});
  if (EndsWithBat(args[0])) return Batch(args);
  std::puts("Bad command or file name");
  return 1;
}
