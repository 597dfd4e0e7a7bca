/*
 * Helpers for programs that put a DOS-style command in front of a Linux tool: they translate
 * paths, find the tool on PATH, run it as a child and compare file names without regard to ASCII
 * case. Extraction ties them together. ExtractInto first judges the member names, then has Run
 * start the tool in a scratch directory while BytesBelow measures what it writes, and finally
 * renames the accepted files into the target directory. Failures come back as empty strings, false
 * or exit codes, not as exceptions of their own, so callers have to test the result.
 */
#include "standins/common.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/dos.h"

namespace kavel::standin {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerName(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// The regular-file test matters because access with X_OK also succeeds on a directory that can be
// searched. stat follows links, so a symlink to a program counts.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string RealDir(const std::string& dir) {
  char buf[PATH_MAX];
  return realpath(dir.c_str(), buf) ? std::string(buf) : dir;
}

}  // namespace

std::string Native(std::string_view dosPath) {
  std::string native;
  if (dos::ToNative(dosPath, native).Ok()) return native;
  return {};
}

std::string OwnDirectory() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string self(buf, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/'));
}

std::string FindTool(std::string_view name) {
  std::string own = RealDir(OwnDirectory());
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  size_t start = 0;
  // The "<=" gives an empty last entry its turn: "/a:" yields "/a" and then "", which the loop
  // reads as the current directory, as it does for an empty or unset PATH.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) dir = ".";
    // Both sides are resolved, so a PATH entry that reaches our own directory through a symlink is
    // skipped too.
    if (RealDir(dir) == own) continue;
    std::string candidate = dir + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

int Run(const std::vector<std::string>& argv, const RunOptions& options) {
  if (argv.empty()) return 127;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Text still buffered here would otherwise appear after the child's output.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    if (options.maxFileBytes != 0) {
      // The hard limit is lowered with the soft one, so an unprivileged child cannot raise it
      // again.
      rlimit limit{static_cast<rlim_t>(options.maxFileBytes), static_cast<rlim_t>(options.maxFileBytes)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // From here on relative paths, argv[0] included, are resolved in workDir, so callers that set
    // it need absolute paths in argv.
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(127);
    if (options.stdinFd >= 0 && dup2(options.stdinFd, STDIN_FILENO) < 0) _exit(127);
    if (options.stdoutFd >= 0 && dup2(options.stdoutFd, STDOUT_FILENO) < 0) _exit(127);
    if (options.quiet) {
      int null = open("/dev/null", O_WRONLY);
      if (null < 0) _exit(127);
      if (options.stdoutFd < 0) dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execv(args[0], args.data());
    // _exit leaves the parent's exit handlers and copied stdio buffers alone in the child.
    _exit(127);
  }
  int status = 0;
  pid_t r;
  if (options.keepGoing) {
    // With WNOHANG, 0 means the child is still running; only then is keepGoing asked.
    while ((r = waitpid(pid, &status, WNOHANG)) == 0 || (r < 0 && errno == EINTR)) {
      if (r == 0 && !options.keepGoing()) {
        kill(pid, SIGKILL);
        // The killed child is still waited for, so no zombie stays behind and status holds the
        // signal: SIGKILL is 9, which the last line turns into 137.
        do r = waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        break;
      }
      usleep(5000);
    }
  } else {
    do r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
  }
  if (r != pid) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> RegularFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // lstat looks at the entry itself, so a symlink to a regular file is left out.
    if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool EscapingName(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    // Whole components are compared: "A\..\B" splits into "A", ".." and "B" and is refused, while
    // "A..B" is one component and passes.
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

std::string BaseName(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

namespace {

// Bytes of the regular files below a directory, at any depth.
uint64_t BytesBelow(const std::string& dir) {
  namespace fs = std::filesystem;
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    // is_regular_file follows links, so the second test keeps a link's target out of the sum.
    if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
      uint64_t size = it->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

}  // namespace

uint64_t MaxExpandBytes() {
  constexpr uint64_t DefaultMb = 64;
  const char* text = getenv("KAVEL_MAX_EXPAND_MB");
  uint64_t mb = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    // Checking before the multiplication keeps mb below about 1.1e13, so the later conversion to
    // bytes still fits in 64 bits. A stray character or too large a number drops back to the
    // default.
    if (*p < '0' || *p > '9' || mb > (1ull << 40)) {
      mb = 0;
      break;
    }
    mb = mb * 10 + static_cast<uint64_t>(*p - '0');
  }
  return (mb == 0 ? DefaultMb : mb) * 1024 * 1024;
}

ExtractResult ExtractInto(const std::string& dir, const std::vector<std::string>& argv,
                          const std::vector<std::string>& members, uint64_t maxBytes) {
  ExtractResult result;
  // A base name is let through only when no escaping member shares it:
  // the tools flatten "../x" to "x", and which of the two a scratch file
  // came from cannot be told afterwards.
  std::map<std::string, bool> allowed;
  for (const std::string& m : members) {
    std::string base = LowerName(BaseName(m));
    // A name ending in a separator, such as "dir/", has an empty base and is refused here.
    bool bad = EscapingName(m) || base.empty() || base == "." || base == "..";
    if (bad) result.refused.push_back(m);
    // A refusal sticks in either order: with "../x" and "X" both map to "x"; if the good one comes
    // first, the next line turns its entry to false, and if it comes second, emplace leaves the
    // false entry as it is.
    auto [it, fresh] = allowed.emplace(base, !bad);
    if (!fresh && bad) it->second = false;
  }

  // Being inside dir keeps the scratch directory on the same file system, which the later rename
  // needs. mkdtemp fills in the X's in place.
  std::string scratch = dir + "/.standin-XXXXXX";
  if (!mkdtemp(scratch.data())) {
    result.code = 127;
    return result;
  }
  RunOptions options;
  options.workDir = scratch;
  // unzip asks on the terminal whether to go on after a failed write.
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  options.stdinFd = null;
  if (maxBytes != 0) {
    // One byte over lets a file that reached the limit be told from one
    // that ends on it; the count of all files stops the tool before the
    // drive, which every node shares, fills up.
    options.maxFileBytes = maxBytes + 1;
    options.keepGoing = [&] { return BytesBelow(scratch) <= maxBytes; };
  }
  result.code = Run(argv, options);
  // Measured again because the tool may pass the limit and end between two polls.
  result.overLimit = maxBytes != 0 && BytesBelow(scratch) > maxBytes;
  if (null >= 0) close(null);

  std::vector<std::string> existing = RegularFiles(dir);
  for (const std::string& name : result.overLimit ? std::vector<std::string>{} : RegularFiles(scratch)) {
    auto it = allowed.find(LowerName(name));
    // A file that matches no listed member is dropped as well, not just one with a refused name.
    if (it == allowed.end() || !it->second) continue;
    // Replace a file of the same name in any case, as DOS would.
    for (const std::string& old : existing)
      if (SameName(old, name) && old != name) unlink((dir + "/" + old).c_str());
    // rename itself replaces a file of exactly the same spelling, which is why the loop above
    // leaves that one alone.
    if (rename((scratch + "/" + name).c_str(), (dir + "/" + name).c_str()) == 0) ++result.written;
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return result;
}

void Complain(std::string_view program, std::string_view message) {
  std::string line = std::string(program) + ": " + std::string(message) + "\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace kavel::standin
