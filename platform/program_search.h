// Finding the external programs of a run on one search path: each
// directory is translated and listed once, however many programs are
// looked for in it (start-up looks for up to nine, most of them through
// the same few directories, /usr/bin among them).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kavel::dos {

class ProgramFinder {
 public:
  // The current directory as it is now, then the directories of a DOS
  // style or Linux style search path (see SearchPath in dos.h).
  explicit ProgramFinder(std::string_view searchPath);
  // No search path: for FindIn alone.
  ProgramFinder() = default;
  // As SearchPath(name, searchPath).
  std::string Find(std::string_view name);
  // As FindProgramInDirectory(name, dir).
  std::string FindIn(std::string_view name, std::string_view dir);

 private:
  struct Listing {
    std::string Native;                // empty: not a directory here
    std::vector<std::string> Entries;  // names as on disk, in name order
  };
  const Listing& ListingOf(std::string_view dir);

  std::vector<std::string> dirs_;
  std::map<std::string, Listing, std::less<>> listings_;
};

}  // namespace kavel::dos
