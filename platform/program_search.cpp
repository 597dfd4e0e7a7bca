// Finding an external program on a DOS or Linux style search path.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace kavel::dos {
namespace {

using detail::EqualNoCase;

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
  bool dosStyle = searchPath.find(';') != std::string_view::npos ||
                  searchPath.find('\\') != std::string_view::npos ||
                  (!searchPath.empty() && searchPath[0] != '/');
  return SplitList(searchPath, dosStyle ? ';' : ':');
}

bool IsExecutableFile(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}

// The entry of the directory that is the program: its full name first,
// then the name without its DOS extension.
std::string FindProgramIn(const std::string& nativeDir, std::string_view name) {
  std::string_view stem = name;
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) stem = name.substr(0, dot);
  DIR* d = opendir(nativeDir.c_str());
  if (!d) return {};
  std::vector<std::string> full, bare;
  while (dirent* e = readdir(d)) {
    std::string_view entry = e->d_name;
    if (EqualNoCase(entry, name)) full.emplace_back(entry);
    else if (stem.size() != name.size() && EqualNoCase(entry, stem)) bare.emplace_back(entry);
  }
  closedir(d);
  std::sort(full.begin(), full.end());
  std::sort(bare.begin(), bare.end());
  for (const auto* list : {&full, &bare})
    for (const std::string& entry : *list)
      if (IsExecutableFile(detail::JoinNative(nativeDir, entry))) return entry;
  return {};
}

std::string JoinShown(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  if (last == '\\' || last == '/' || last == ':') return dir + name;
  return dir + (dir[0] == '/' ? "/" : "\\") + name;
}

}  // namespace

std::string FindProgramInDirectory(std::string_view name, std::string_view dir) {
  std::string native;
  if (name.empty() || ToNative(dir, native) != Ok) return {};
  std::string entry = FindProgramIn(native, name);
  return entry.empty() ? std::string() : JoinShown(std::string(dir), entry);
}

std::string SearchPath(std::string_view name, std::string_view searchPath) {
  if (name.empty()) return {};
  std::vector<std::string> dirs;
  dirs.push_back(GetCurrentDir());
  for (std::string& dir : SearchDirectories(searchPath)) dirs.push_back(FullPath(dir));
  for (const std::string& dir : dirs) {
    std::string found = FindProgramInDirectory(name, dir);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace kavel::dos
