// The name of a Blue Wave mail packet: the board's packet ID, then the
// first two letters of the weekday and a digit counted per caller and
// day, so that a caller's second packet of the day does not land on the
// first (KAVELBBS.MO0, KAVELBBS.MO1, ...). The counter is kept in a small
// file of the door's own beside the caller's conference settings,
// DataDir\KAVELUSR\<stamp>.BWN: one line, the date of the caller's last
// packet and its digit ("2027-01-04 1"). No file, a file of another day
// or one that cannot be read starts the day at 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/core/terminal_state.h"  // DateTime

namespace kavel {

struct Context;

// "SU", "MO", "TU", "WE", "TH", "FR", "SA".
std::string_view WeekdayLetters(const DateTime& date);

// DataDir\KAVELUSR\<stamp>.BWN of the caller.
std::string PacketCounterPath(const Context& ctx);

// The digit the caller's next packet of `date` takes: one after the last
// of that day, 0 for the first and again after 9.
uint8_t NextPacketDigit(Context& ctx, const DateTime& date);

// Notes `digit` as the caller's last packet of `date`. A counter that
// cannot be written only risks a name used twice: it is logged and the
// download goes on.
void KeepPacketDigit(Context& ctx, const DateTime& date, uint8_t digit);

}  // namespace kavel
