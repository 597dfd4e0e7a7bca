// Finding the external programs of a run on one search path: each
// directory is translated once, however many programs are looked for in
// it (start-up looks for up to nine, most of them through the same few
// directories). A directory of a mapped drive is listed once, and one the
// path names twice (through a link) is read once; a Linux directory
// (/usr/bin) is never listed: its programs are asked for by spelling.
#pragma once

#include <map>
#include <memory>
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
  using Entries = std::vector<std::string>;  // names as on disk, unsorted
  struct Listing {
    std::string Native;  // empty: not a directory here
    std::shared_ptr<const Entries> Names;  // none: a Linux directory, asked by spelling
  };
  const Listing& ListingOf(std::string_view dir);

  std::vector<std::string> dirs_;
  std::map<std::string, Listing, std::less<>> listings_;
  // The names read of each directory, by device and inode.
  std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const Entries>> read_;
};

}  // namespace kavel::dos
