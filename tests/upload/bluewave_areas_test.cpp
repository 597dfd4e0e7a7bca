// The Blue Wave tags of the board's conferences, which the mail packet
// gives and replies and the offline configuration name back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/upload/bluewave_areas.h"

namespace kavel::test {
namespace {

TEST(BlueWaveAreas, TagsAreTheNamesInUpperCaseAndUnique) {
  Context ctx;
  struct Entry {
    uint16_t number;
    const char* name;
    const char* tag;
  } entries[] = {
      {1, "General", "GENERAL"},
      {2, "Kavel chat", "KAVEL_CHAT"},
      {3, "general", "GENERAL_3"},  // a name taken already
      {4, "C++ & Unix", "C_____UNIX"},
      {5, " Fido-Net_2 ", "FIDO-NET_2"},
      {6, "\x84rger", "_RGER"},  // CP437 letters are no tag characters
      {7, "GENERAL_3", "GENERAL_3_7"},
  };
  for (const Entry& e : entries) {
    Conference c;
    c.Number = e.number;
    c.Name = e.name;
    ctx.conferences.Entries.push_back(c);
  }
  const BlueWaveAreas areas(ctx);
  for (size_t i = 0; i < std::size(entries); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(areas.TagOf(ctx.conferences.Entries[i]), entries[i].tag);
    EXPECT_EQ(areas.Find(entries[i].tag), &ctx.conferences.Entries[i]);
  }
  EXPECT_EQ(areas.Find("kavel_chat"), &ctx.conferences.Entries[1]) << "any case";
  EXPECT_EQ(areas.Find(" general "), &ctx.conferences.Entries[0]);
  EXPECT_EQ(areas.Find("NOSUCH"), nullptr);
  EXPECT_EQ(areas.Find(""), nullptr);
}

}  // namespace
}  // namespace kavel::test
