// Directory search with DOS wildcards.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace kavel::dos {
namespace {

using detail::FoldCase;

// "*" takes the rest of its part of the name, "?" one character, or none
// at the end of the part (so NAME??.TXT finds NAME1.TXT, as DOS does).
bool MatchPart(std::string_view p, std::string_view s) {
  if (p.empty()) return s.empty();
  if (p[0] == '*') {
    // Each length for the star is tried, from nothing up to the whole remainder, so text after it
    // must still match: A*1 finds AB1 but not AB2.
    for (size_t i = 0; i <= s.size(); ++i)
      if (MatchPart(p.substr(1), s.substr(i))) return true;
    return false;
  }
  if (p[0] == '?') {
    if (s.empty()) return MatchPart(p.substr(1), s);
    return MatchPart(p.substr(1), s.substr(1));
  }
  if (s.empty() || FoldCase(p[0]) != FoldCase(s[0])) return false;
  return MatchPart(p.substr(1), s.substr(1));
}

void SplitExtension(std::string_view name, std::string_view& base, std::string_view& ext,
                    bool& hasDot) {
  size_t dot = name.rfind('.');
  // The last dot divides the name, so A.B.C gives A.B and C. A leading dot does not count:
  // .profile is all base with no extension.
  hasDot = dot != std::string_view::npos && dot > 0;
  base = hasDot ? name.substr(0, dot) : name;
  ext = hasDot ? name.substr(dot + 1) : std::string_view();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  std::string_view pBase, pExt, nBase, nExt;
  bool pDot, nDot;
  SplitExtension(pattern, pBase, pExt, pDot);
  SplitExtension(name, nBase, nExt, nDot);
  // Without a dot the pattern is matched against the whole name.
  if (!pDot) return MatchPart(pattern, name);
  // A name without a dot has an empty extension here, which "*" accepts: *.* finds README, while
  // *.TXT does not.
  return MatchPart(pBase, nBase) && MatchPart(pExt, nExt);
}

dos::Result FindFiles(std::string_view pattern, std::vector<DirEntry>& out,
                   bool includeDirectories) {
  out.clear();
  pattern = pattern.substr(0, pattern.find('\0'));
  // The colon counts as a separator too, so C:*.TXT splits into C: and *.TXT.
  size_t cut = pattern.find_last_of("\\/:");
  std::string_view dirPart = cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  std::string_view mask = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  if (mask.empty()) mask = "*.*";
  std::string dir;
  std::string dosDir = dirPart.empty() ? std::string(".") : std::string(dirPart);
  if (dosDir.size() == 2 && dosDir[1] == ':') dosDir += ".";
  if (dos::Result e = ToNative(dosDir, dir); e.Failed()) return e;
  DIR* d = opendir(dir.c_str());
  // ToNative accepts a missing last component, so an absent directory may first show here.
  // ErrorFromErrno would turn ENOENT into FileNotFound, hence the separate case.
  if (!d) return errno == ENOENT || errno == ENOTDIR ? dos::Result{PathNotFound} : ErrorFromErrno(errno);
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!MatchesWildcard(mask, name)) continue;
    struct stat st;
    // An entry that cannot be examined, such as a link whose target is gone, is left out without
    // failing the search.
    if (stat(detail::JoinNative(dir, std::string(name)).c_str(), &st) != 0) continue;
    bool isDir = S_ISDIR(st.st_mode);
    if (isDir ? !includeDirectories : !S_ISREG(st.st_mode)) continue;
    out.push_back({std::string(name), isDir, static_cast<uint64_t>(st.st_size), st.st_mtime});
  }
  closedir(d);
  // readdir promises no order. The comparison is by byte, so upper-case names come before
  // lower-case ones.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.Name < b.Name; });
  return Ok;
}

}  // namespace kavel::dos
