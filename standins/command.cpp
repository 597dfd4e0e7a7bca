// The command interpreter of COMSPEC: "/c copy SOURCE DESTINATION" copies a
// file (DOS paths through the drive mapping; a destination directory keeps
// the file's name), "/c NAME.BAT ..." runs the batch file as a shell
// script, and without arguments an interactive shell starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Copies every byte or nothing: a target that could not be written whole
// (a full disk, a file-size limit) is removed, so that no one takes a cut
// packet for a good one. COPY's own words go to standard output, the
// system's reason to standard error, where the door takes it for its log.
int CopyBytes(const std::string& source, const std::string& dest, const std::string& destDos) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  const int readErr = errno;
  int out = in < 0 ? -1 : open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    const int createErr = errno;
    if (in >= 0) close(in);
    std::printf("Cannot create %s\n", destDos.c_str());
    std::fflush(stdout);
    Complain("command", in < 0 ? "cannot read " + source + ": " + std::strerror(readErr)
                               : "cannot create " + dest + ": " + std::strerror(createErr));
    return 1;
  }
  int err = 0;
  bool readFailed = false;
  char buf[64 * 1024];
  while (err == 0) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      readFailed = true;
    }
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && err == 0;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = w < 0 ? errno : ENOSPC;
      else done += w;
    }
  }
  // Some file systems report a full disk only when the data reaches it.
  if (err == 0 && fsync(out) != 0 && errno != EINVAL) err = errno;
  if (close(out) != 0 && err == 0) err = errno;
  close(in);
  if (err != 0) {
    unlink(dest.c_str());
    const bool full = err == ENOSPC || err == EFBIG || err == EDQUOT;
    std::puts(full ? "Insufficient disk space" : "Write error");
    std::puts("        0 file(s) copied");
    std::fflush(stdout);
    Complain("command", (readFailed ? "cannot read " + source : "cannot write " + dest) + ": " + std::strerror(err));
    return 1;
  }
  std::puts("        1 file(s) copied");
  return 0;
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
  if (dest.empty()) {
    std::printf("Cannot create %s\n", destDos.c_str());
    return 1;
  }
  // Under a file-size limit the write then fails and the copy cleans up,
  // instead of the signal ending it half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  return CopyBytes(source, dest, destDos);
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
