/*
 * Gives each conference a tag once, in the constructor, and then answers look-ups both ways by
 * walking that list. AreaTagOfName makes the plain tag; the constructor settles clashes in table
 * order, so an earlier conference keeps the plain form. The list points into the conference table,
 * whose entries must stay in place while the object is in use.
 */
#include "door/upload/bluewave_areas.h"

#include <set>

#include "door/core/context.h"
#include "door/records/bluewave_records.h"
#include "door/records/text_helpers.h"

namespace kavel {

namespace {

bool TagCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string AreaTagOfName(std::string_view name) {
  std::string tag;
  for (char c : UpperText(TrimLeft(TrimRight(name)))) tag += TagCharacter(c) ? c : '_';
  if (tag.size() > BlueWaveTagLength) tag.resize(BlueWaveTagLength);
  return tag;
}

BlueWaveAreas::BlueWaveAreas(Context& ctx) {
  std::set<std::string> taken;
  for (Conference& conf : ctx.conferences.Entries) {
    std::string tag = AreaTagOfName(conf.Name);
    const std::string number = "_" + NumberText(conf.Number);
    if (tag.empty() || taken.contains(tag)) {
      const std::string stem = tag.empty() ? std::string("AREA") : tag;
      // The stem gives way to the number, so the tag keeps within the limit: with "_12", 17 of its
      // 20 characters are left for the stem.
      tag = stem.substr(0, BlueWaveTagLength - number.size()) + number;
    }
    // Numbers are unique, so a tag ending in one is taken only by a name
    // that happens to spell it: the number alone is then free.
    if (taken.contains(tag)) tag = "AREA" + number;
    taken.insert(tag);
    areas_.push_back(Area{&conf, std::move(tag)});
  }
}

const std::string& BlueWaveAreas::TagOf(const Conference& conference) const {
  // Static, so that the reference returned for an unknown conference stays valid.
  static const std::string none;
  for (const Area& a : areas_)
    if (a.Entry == &conference) return a.Tag;
  return none;
}

Conference* BlueWaveAreas::Find(std::string_view tag) const {
  const std::string wanted = UpperText(TrimLeft(TrimRight(tag)));
  if (wanted.empty()) return nullptr;
  for (const Area& a : areas_)
    if (a.Tag == wanted) return a.Entry;
  return nullptr;
}

}  // namespace kavel
