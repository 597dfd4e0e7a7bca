// Finding an external program on a DOS or Linux style search path.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/program_search.h"

namespace kavel::dos {
namespace {

using detail::EqualNoCase;

// Looping while start <= size lets the last entry through with no separator after it. Trailing
// spaces are trimmed and blank entries dropped, so "A; ;B" gives "A" and "B".
std::vector<std::string> SplitList(std::string_view list, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(sep, start);
    if (end == std::string_view::npos) end = list.size();
    std::string entry(list.substr(start, end - start));
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    if (!entry.empty()) out.push_back(entry);
    start = end + 1;
  }
  return out;
}

// DOS PATH entries are ";"-separated and may hold drive letters; a Linux
// PATH is ":"-separated native directories.
std::vector<std::string> SearchDirectories(std::string_view searchPath) {
  // A lone "C:\DOS" has no ";", but its backslash marks it as DOS style; split at ":" it would
  // fall apart into "C" and "\DOS". "/usr/bin:/bin" meets none of the three tests and is split at
  // ":".
  bool dosStyle = searchPath.find(';') != std::string_view::npos ||
                  searchPath.find('\\') != std::string_view::npos ||
                  (!searchPath.empty() && searchPath[0] != '/');
  return SplitList(searchPath, dosStyle ? ';' : ':');
}

bool IsExecutableFile(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}

// The entry of a directory listing that is the program: its full name
// first, then the name without its DOS extension; an entry counts only
// when it is a regular, executable file now. Of several spellings of one
// name the first in name order wins.
std::string FindProgramIn(const std::string& nativeDir, const std::vector<std::string>& entries,
                          std::string_view name) {
  std::string_view stem = name;
  size_t dot = name.rfind('.');
  // "PKZIP.EXE" gives the stem "PKZIP"; a name whose only dot comes first stays whole, and the
  // second pass below then has nothing new to try.
  if (dot != std::string_view::npos && dot > 0) stem = name.substr(0, dot);
  for (bool full : {true, false}) {
    if (!full && stem.size() == name.size()) break;
    std::vector<const std::string*> spellings;
    for (const std::string& entry : entries)
      if (EqualNoCase(entry, full ? name : stem)) spellings.push_back(&entry);
    std::sort(spellings.begin(), spellings.end(), [](auto* a, auto* b) { return *a < *b; });
    for (const std::string* entry : spellings)
      if (IsExecutableFile(detail::JoinNative(nativeDir, *entry))) return *entry;
  }
  return {};
}

// The same in a Linux directory, whose names are its programs' own: a DOS
// name meets one there only spelt as asked, in upper case or in lower case
// ("pkzip" for PKZIP.EXE), so those are asked for on disk, without a
// listing (/usr/bin holds thousands of names).
std::string FindProgramSpelt(const std::string& nativeDir, std::string_view name) {
  std::string_view stem = name;
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) stem = name.substr(0, dot);
  for (bool full : {true, false}) {
    if (!full && stem.size() == name.size()) break;
    std::string asked(full ? name : stem), upper = asked, lower = asked;
    for (char& c : upper) c = detail::FoldCase(c);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    std::vector<std::string> spellings = {asked, upper, lower};
    std::sort(spellings.begin(), spellings.end());
    spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
    for (const std::string& entry : spellings)
      if (IsExecutableFile(detail::JoinNative(nativeDir, entry))) return entry;
  }
  return {};
}

// "C:\BIN" and "zip" give "C:\BIN\zip", "/usr/bin" gives "/usr/bin/zip"; "C:" gets no separator,
// which would turn it into the drive's root.
std::string JoinShown(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  if (last == '\\' || last == '/' || last == ':') return dir + name;
  return dir + (dir[0] == '/' ? "/" : "\\") + name;
}

}  // namespace

ProgramFinder::ProgramFinder(std::string_view searchPath) {
  dirs_.push_back(GetCurrentDir());
  for (std::string& dir : SearchDirectories(searchPath)) dirs_.push_back(FullPath(dir));
}

const ProgramFinder::Listing& ProgramFinder::ListingOf(std::string_view dir) {
  auto it = listings_.find(dir);
  if (it != listings_.end()) return it->second;
  Listing listing;
  std::string native;
  struct stat st;
  if (ToNative(dir, native) == Ok && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!detail::OnMappedDrive(native)) {
      listing.Native = native;  // asked by spelling, never listed
      return listings_.emplace(std::string(dir), std::move(listing)).first->second;
    }
    auto& names = read_[{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}];
    if (!names) {
      if (DIR* d = opendir(native.c_str())) {
        auto entries = std::make_shared<Entries>();
        while (dirent* e = readdir(d)) entries->emplace_back(e->d_name);
        closedir(d);
        names = std::move(entries);
      }
    }
    if (names) {
      listing.Native = native;
      listing.Names = names;
    }
  }
  return listings_.emplace(std::string(dir), std::move(listing)).first->second;
}

std::string ProgramFinder::FindIn(std::string_view name, std::string_view dir) {
  if (name.empty()) return {};
  const Listing& listing = ListingOf(dir);
  if (listing.Native.empty()) return {};
  std::string entry = listing.Names ? FindProgramIn(listing.Native, *listing.Names, name)
                                    : FindProgramSpelt(listing.Native, name);
  return entry.empty() ? std::string() : JoinShown(std::string(dir), entry);
}

std::string ProgramFinder::Find(std::string_view name) {
  if (name.empty()) return {};
  for (const std::string& dir : dirs_) {
    std::string found = FindIn(name, dir);
    if (!found.empty()) return found;
  }
  return {};
}

std::string FindProgramInDirectory(std::string_view name, std::string_view dir) {
  return ProgramFinder().FindIn(name, dir);
}

std::string SearchPath(std::string_view name, std::string_view searchPath) {
  return ProgramFinder(searchPath).Find(name);
}

}  // namespace kavel::dos
