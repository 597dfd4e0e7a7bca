// The Blue Wave names of the board's conferences: each conference is an
// area whose tag is its name in upper case (letters, digits, "-" and "_";
// any other character becomes "_"), cut to the format's 20 characters. A
// tag an earlier conference of the table holds already gets "_" and the
// conference's number, so tags stay unique. The mail packet names areas
// by these tags and replies and the offline configuration name them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Context;
struct Conference;

// Most file requests a reply packet is served (the format's usual 10).
inline constexpr size_t BlueWaveFileRequestLimit = 10;

class BlueWaveAreas {
 public:
  // The tags of the conference table as it stands (it does not change
  // after start-up).
  explicit BlueWaveAreas(Context& ctx);

  // The tag of a conference of the table.
  const std::string& TagOf(const Conference& conference) const;
  // The conference a tag names, without regard to case; nullptr for none.
  Conference* Find(std::string_view tag) const;

 private:
  struct Area {
    Conference* Entry;
    std::string Tag;
  };
  std::vector<Area> areas_;
};

// A conference's name as a tag, before the table's tags are made unique.
std::string AreaTagOfName(std::string_view name);

}  // namespace kavel
