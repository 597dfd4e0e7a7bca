// DOS paths to Linux paths: drive letters through DOS_DRIVE_<X>, "\"
// separators, case-insensitive look-up of every existing component.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace kavel::dos {
namespace detail {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

std::string DriveRoot(char letter) {
  letter = FoldCase(letter);
  if (letter < 'A' || letter > 'Z') return {};
  std::string var = "DOS_DRIVE_";
  var += letter;
  const char* value = std::getenv(var.c_str());
  if (!value || !*value) return {};
  std::string root = value;
  // A relative mapping would move with every change of directory.
  if (root[0] != '/') return {};
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

std::string JoinNative(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

namespace {

// Names with at most this many letters are found in any case by trying
// each spelling (2^letters look-ups, no directory read): "00251.MES" takes
// at most 8, where reading a directory of thousands of texts costs a
// millisecond.
constexpr size_t kProbeLetters = 5;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldCase(c);
  return out;
}

bool Exists(const std::string& dir, const std::string& name) {
  struct stat st;
  return lstat(JoinNative(dir, name).c_str(), &st) == 0;
}

std::string TrySpellings(const std::string& dir, const std::string& component,
                         const std::vector<size_t>& letters) {
  std::string best;
  std::string name = component;
  for (uint32_t mask = 0; mask < (1u << letters.size()); ++mask) {
    for (size_t i = 0; i < letters.size(); ++i) {
      char c = FoldCase(component[letters[i]]);
      name[letters[i]] = (mask >> i & 1) ? c : static_cast<char>(c + 32);
    }
    if (name != component && (best.empty() || name < best) && Exists(dir, name)) best = name;
  }
  return best;
}

// Upper-cased name -> first name in name order; false when the directory
// cannot be read.
bool ReadListing(const std::string& dir, std::unordered_map<std::string, std::string>& out) {
  out.clear();
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    auto [it, added] = out.try_emplace(Folded(name), name);
    if (!added && name < it->second) it->second = name;
  }
  closedir(d);
  return true;
}

int64_t Ns(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

bool StampOf(const std::string& dir, DirectoryStamp& stamp) {
  struct stat st;
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return false;
  stamp = DirectoryStamp{Ns(st.st_mtim), Ns(st.st_ctim), st.st_ino, st.st_dev};
  return true;
}

// What a file system's directory times tell of its changes: another
// machine's clock (network, cluster, FUSE: the margin for its drift),
// this machine's coarse clock (a change within the tick of the last one
// may leave the times as they were), or every change after a stat, since
// a stat marks the times as seen and the next change then takes a time
// of its own (multigrain time stamps).
DirectoryTimes TimesOfFileSystem(const std::string& dir) {
  struct statfs fs;
  if (statfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return DirectoryTimes::Remote;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
      return RunningKernelMarksEveryChange() ? DirectoryTimes::EveryChange : DirectoryTimes::Local;
    case 0x858458F6:  // ramfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0x4D44:      // msdos, vfat
    case 0x2011BAB0:  // exfat
    case 0x5346544E:  // ntfs
    case 0x7366746E:  // ntfs3
    case 0x794C7630:  // overlayfs
      return DirectoryTimes::Local;
    default:
      return DirectoryTimes::Remote;
  }
}

// A device's file system does not change while the door runs: asked once.
DirectoryTimes TimesOf(NameCache& names, const std::string& dir, uint64_t device) {
  auto known = names.TimesByDevice.find(device);
  if (known != names.TimesByDevice.end()) return known->second;
  const DirectoryTimes times = TimesOfFileSystem(dir);
  names.TimesByDevice.emplace(device, times);
  return times;
}

bool Unchanged(const NameCache& names, const std::string& dir) {
  auto settled = names.Settled.find(dir);
  DirectoryStamp now;
  return settled != names.Settled.end() && StampOf(dir, now) && now == settled->second;
}

std::string FromListing(NameCache& names, const std::string& dir, const std::string& component) {
  const std::string key = Folded(component);
  auto known = names.Dirs.find(dir);
  if (known != names.Dirs.end()) {
    auto it = known->second.find(key);
    if (it != known->second.end() && Exists(dir, it->second)) return it->second;
    if (it == known->second.end() && Unchanged(names, dir)) return {};
  }
  // Not listed, or gone since: the directory is read again. The clock is
  // read before its stamp is taken, and the stamp before it is read, so
  // that a change while it is read shows as a later stamp.
  timespec clock{};
  DirectoryStamp stamp;
  bool settled = clock_gettime(CLOCK_REALTIME_COARSE, &clock) == 0 && StampOf(dir, stamp);
  if (settled) {
    const DirectoryTimes times = TimesOf(names, dir, stamp.Device);
    settled = times == DirectoryTimes::EveryChange ||
              SettledStamp(stamp, Ns(clock), times == DirectoryTimes::Local ? 0 : names.SettledAfterNs);
  }
  names.Settled.erase(dir);
  auto& listing = names.Dirs[dir];
  if (!ReadListing(dir, listing)) {
    names.Dirs.erase(dir);
    return {};
  }
  if (settled) names.Settled[dir] = stamp;
  auto it = listing.find(key);
  return it == listing.end() ? std::string() : it->second;
}

}  // namespace

std::string MatchEntry(const std::string& dir, const std::string& component, NameCache* names) {
  if (Exists(dir, component)) return component;
  std::vector<size_t> letters;
  for (size_t i = 0; i < component.size(); ++i)
    if (IsAsciiLetter(component[i])) letters.push_back(i);
  // A short name is looked for in a settled listing when one is kept, which
  // a stat of the directory answers instead of every spelling.
  if (letters.size() <= kProbeLetters && !(names && names->Dirs.count(dir) && Unchanged(*names, dir)))
    return TrySpellings(dir, component, letters);
  if (names) return FromListing(*names, dir, component);
  std::unordered_map<std::string, std::string> listing;
  if (!ReadListing(dir, listing)) return {};
  auto it = listing.find(Folded(component));
  return it == listing.end() ? std::string() : it->second;
}

}  // namespace detail

bool KernelMarksEveryChange(std::string_view release) {
  const std::string text(release);
  unsigned major = 0, minor = 0;
  if (text.empty() || text[0] < '0' || text[0] > '9' || std::sscanf(text.c_str(), "%u.%u", &major, &minor) != 2)
    return false;
  return major > 6 || (major == 6 && minor >= 13);
}

bool RunningKernelMarksEveryChange() {
  static const bool marks = [] {
    utsname u{};
    return uname(&u) == 0 && KernelMarksEveryChange(u.release);
  }();
  return marks;
}

bool SettledStamp(const DirectoryStamp& stamp, int64_t clockNs, int64_t marginNs) {
  constexpr int64_t Second = 1'000'000'000;
  for (int64_t time : {stamp.Modified, stamp.Changed}) {
    int64_t tick = 1;
    int64_t fraction = time % Second;
    if (fraction < 0) fraction += Second;
    if (fraction == 0) {
      tick = 2 * Second;
    } else {
      while (fraction % 10 == 0) fraction /= 10, tick *= 10;
    }
    if (time <= clockNs - tick - marginNs) return true;
  }
  return false;
}

using namespace detail;

namespace {

std::string NativeCwd() {
  std::string buf(4096, '\0');
  if (!getcwd(buf.data(), buf.size())) return "/";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && FoldCase(path[0]) >= 'A' && FoldCase(path[0]) <= 'Z';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The drive whose root holds the native directory (longest root wins).
// Sets `rest` to the part below the root.
char DriveOf(const std::string& native, std::string& rest) {
  char found = 0;
  size_t bestLength = 0;
  auto under = [&](const std::string& root) {
    return native == root ||
           (native.size() > root.size() && native.compare(0, root.size(), root) == 0 &&
            (root.back() == '/' || native[root.size()] == '/'));
  };
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = DriveRoot(letter);
    if (root.empty()) continue;
    // getcwd() gives the real path: a mapping through a symbolic link
    // must still be recognised.
    if (!under(root)) {
      char* real = realpath(root.c_str(), nullptr);
      root = real ? real : "";
      std::free(real);
      if (root.empty() || !under(root)) continue;
    }
    if (found == 0 || root.size() > bestLength) {
      found = letter;
      bestLength = root.size();
      rest = native.substr(root.size());
    }
  }
  return found;
}

// Where a path starts: its native base directory, and for DOS paths the
// drive letter and the DOS components of that base (for FullPath).
struct Base {
  Result error = Ok;
  bool native = false;        // the result is a native path
  char drive = 0;
  std::string root;           // native root that ".." cannot leave
  std::vector<std::string> below;  // components below the root
  std::string_view rest;      // the path after its prefix
};

Base FindBase(std::string_view path) {
  Base b;
  if (!path.empty() && path[0] == '/') {
    b.native = true;
    b.root = "/";
    b.rest = path;
    return b;
  }
  std::string_view rest = path;
  char given = 0;
  if (HasDrive(path)) {
    given = FoldCase(path[0]);
    rest = path.substr(2);
    b.root = DriveRoot(given);
    if (b.root.empty()) {
      b.error = InvalidDrive;
      return b;
    }
  }
  b.rest = rest;
  bool absolute = !rest.empty() && IsSeparator(rest[0]);
  // "C:\..." needs nothing of the current directory; looking it up costs a
  // getcwd and a search of the drive mappings on every open.
  if (given != 0 && absolute) {
    b.drive = given;
    return b;
  }
  std::string cwdRest;
  std::string cwd = NativeCwd();
  char cwdDrive = DriveOf(cwd, cwdRest);
  char drive = given != 0 ? given : cwdDrive;
  if (drive == 0) {
    // The process directory is on no mapped drive: DOS-style relative
    // paths resolve against it natively.
    b.native = true;
    b.root = "/";
    if (!absolute) b.below = SplitComponents(cwd);
    return b;
  }
  b.drive = drive;
  if (b.root.empty()) b.root = DriveRoot(drive);
  if (!absolute && drive == cwdDrive) b.below = SplitComponents(cwdRest);
  return b;
}

// The Linux directories the environment names, as it spells them: the
// native entries of PATH, and GTPATH and COMSPEC when they are native.
// Start-up upper-cases all three, but such a directory is no DOS one: its
// own spelling is the only one, and trying others finds nothing.
std::vector<std::vector<std::string>> EnvironmentSpellings() {
  std::vector<std::vector<std::string>> out;
  auto add = [&](std::string_view path) {
    if (path.empty() || path[0] != '/') return;
    std::vector<std::string> parts = SplitComponents(path);
    for (const std::string& p : parts)
      if (p == "." || p == "..") return;
    if (!parts.empty()) out.push_back(std::move(parts));
  };
  if (const char* path = std::getenv("PATH")) {
    std::string_view list = path;
    // A DOS style PATH (see SearchPath) may still hold native entries.
    const bool dosStyle = list.find(';') != std::string_view::npos || list.find('\\') != std::string_view::npos ||
                          (!list.empty() && list[0] != '/');
    const char sep = dosStyle ? ';' : ':';
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(sep, start);
      if (end == std::string_view::npos) end = list.size();
      add(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* name : {"GTPATH", "COMSPEC"})
    if (const char* value = std::getenv(name)) add(value);
  return out;
}

// How many leading components of a native path the environment spells,
// with that spelling in `spelt`; 0 when it names none of them.
size_t SpeltByEnvironment(const std::vector<std::string>& parts, std::vector<std::string>& spelt) {
  size_t best = 0;
  for (std::vector<std::string>& known : EnvironmentSpellings()) {
    if (known.size() <= best || known.size() > parts.size()) continue;
    bool same = true;
    for (size_t i = 0; i < known.size() && same; ++i) same = EqualNoCase(known[i], parts[i]);
    if (!same) continue;
    best = known.size();
    spelt = std::move(known);
  }
  return best;
}

// Applies "." and ".." to a list of components.
void Normalise(std::vector<std::string>& parts, const std::vector<std::string>& add) {
  for (const std::string& p : add) {
    if (p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(p);
  }
}

}  // namespace

namespace {

dos::Result Resolve(std::string_view path, std::string& native, NameCache* names) {
  native.clear();
  path = path.substr(0, path.find('\0'));
  if (path.empty()) return PathNotFound;
  Base b = FindBase(path);
  if (b.error.Failed()) return b.error;
  std::vector<std::string> parts = b.below;
  Normalise(parts, SplitComponents(b.rest));
  std::string result = b.root;
  size_t first = 0;
  if (b.native) {
    std::vector<std::string> spelt;
    first = SpeltByEnvironment(parts, spelt);
    for (size_t i = 0; i < first; ++i) {
      // As below: the last component may be missing, not a directory on the way.
      struct stat dir;
      if (i + 1 == first && first == parts.size() && (stat(result.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)))
        return PathNotFound;
      result = JoinNative(result, spelt[i]);
    }
  }
  for (size_t i = first; i < parts.size(); ++i) {
    std::string entry = MatchEntry(result, parts[i], names);
    if (entry.empty()) {
      struct stat parent;
      if (i + 1 < parts.size() || stat(result.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode))
        return PathNotFound;
      entry = parts[i];
    }
    result = JoinNative(result, entry);
  }
  // Every component found or its parent checked has shown the root to be
  // there; only a path of the root alone still needs asking.
  struct stat st;
  if (parts.empty() && stat(b.root.c_str(), &st) != 0) return PathNotFound;
  native = result;
  return Ok;
}

}  // namespace

NameCache& SharedNames() {
  static NameCache names;
  return names;
}

dos::Result ToNative(std::string_view path, std::string& native) {
  return Resolve(path, native, &SharedNames());
}

dos::Result ToNative(std::string_view path, std::string& native, NameCache& names) {
  return Resolve(path, native, &names);
}

dos::Result ToNative(std::string_view path, std::string& native, PathCache& cache, NameCache* names) {
  if (!names) names = &SharedNames();
  path = path.substr(0, path.find('\0'));
  size_t cut = path.find_last_of("\\/");
  // Relative paths depend on the current directory: never cached.
  bool absolute = !path.empty() && (path[0] == '/' || (HasDrive(path) && path.size() > 2 &&
                                                        IsSeparator(path[2])));
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (!absolute || cut == std::string_view::npos || name.empty() || name == "." || name == "..")
    return Resolve(path, native, names);
  std::string_view dir = path.substr(0, cut + 1);
  if (cache.NativeDir.empty() || cache.DosDir != dir) {
    cache = PathCache{};
    // Whether it is a directory shows at the file's look-up below, which
    // starts afresh when it is not.
    std::string resolved;
    if (Resolve(dir, resolved, names) != Ok) return Resolve(path, native, names);
    cache.DosDir = dir;
    cache.NativeDir = std::move(resolved);
  }
  std::string entry = MatchEntry(cache.NativeDir, std::string(name), names);
  if (entry.empty()) {
    // A file still to be created keeps its spelling; a directory gone
    // meanwhile is looked up afresh.
    struct stat st;
    if (stat(cache.NativeDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      cache = PathCache{};
      return Resolve(path, native, names);
    }
    entry = name;
  }
  native = JoinNative(cache.NativeDir, entry);
  return Ok;
}

bool ExactNativePath(std::string_view path, std::string& native) {
  path = path.substr(0, path.find('\0'));
  std::string_view rest;
  if (!path.empty() && path[0] == '/') {
    native.clear();
    rest = path;
  } else if (HasDrive(path) && path.size() > 2 && IsSeparator(path[2])) {
    native = DriveRoot(path[0]);
    if (native.empty()) return false;
    rest = path.substr(2);
  } else {
    return false;
  }
  size_t start = 0;
  bool any = false;
  while (start < rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") return false;
    if (native.empty() || native.back() != '/') native += '/';
    native.append(part);
    any = true;
  }
  return any;
}

std::string FullPath(std::string_view path) {
  path = path.substr(0, path.find('\0'));
  if (!path.empty() && path[0] == '/') return std::string(path);
  Base b = FindBase(path);
  if (b.error.Failed()) return std::string(path);
  std::vector<std::string> parts = b.below;
  Normalise(parts, SplitComponents(b.rest));
  std::string out;
  if (b.native) {
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
  }
  out = std::string(1, b.drive) + ":";
  for (const std::string& p : parts) out += "\\" + p;
  if (parts.empty()) out += "\\";
  return out;
}

bool detail::OnMappedDrive(const std::string& native) {
  std::string rest;
  return DriveOf(native, rest) != 0;
}

std::string GetCurrentDir() {
  std::string cwd = NativeCwd();
  std::string rest;
  char drive = DriveOf(cwd, rest);
  if (!drive) return cwd;
  std::string out = std::string(1, drive) + ":";
  for (const std::string& p : SplitComponents(rest)) out += "\\" + p;
  if (out.size() == 2) out += "\\";
  return out;
}

dos::Result ChangeDir(std::string_view path) {
  std::string native;
  if (dos::Result e = ToNative(path, native); e.Failed()) return e;
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return PathNotFound;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;  // the reason a caller may report
    return PathNotFound;
  }
  if (chdir(native.c_str()) != 0) return ErrorFromErrno(errno);
  return Ok;
}

}  // namespace kavel::dos
