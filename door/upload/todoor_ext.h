// TODOOR.EXT of a QWKE reply packet: the reader's subscription changes,
// "AREA <number> <mode>" lines. a, g and p join a conference and set its
// scan mode to 3, 2 and 1; D leaves it. Joins and drops say and log what
// the ADD and DROP control messages do.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavel {

struct Context;
struct Conference;

inline constexpr char ToDoorName[] = "TODOOR.EXT";

// One line of the file; anything but an AREA line is ignored.
void ToDoorLine(Context& ctx, std::string_view line);

// A reader's subscription: joins the conference when it is not joined
// (with its welcome) and sets its scan mode (1-3); a conference joined
// already only changes mode.
void SubscribeConference(Context& ctx, Conference& conference, uint8_t scanMode);

// With QWKE on: every line of TODOOR.EXT in the work directory, which is
// then deleted. A missing file is no error; false when none was read.
bool ReadToDoorExt(Context& ctx);

}  // namespace kavel
