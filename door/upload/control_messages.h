// Control messages of a REP packet: replies addressed to the door whose
// subject (or, for "CONFIG", whose text lines) are commands for the reply's
// conference: ADD, DROP, RESET and DL: file requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/records/file_database_record.h"

namespace kavel {

struct Context;
struct Conference;
class ReplyText;

// One command (trailing blanks removed, upper case) for `conference`.
void ControlCommand(Context& ctx, Conference& conference, std::string_view command);
// A "CONFIG" message: every line of its text is a command.
void ControlLines(Context& ctx, ReplyText& text, Conference& conference);

// RESET for one conference: an empty argument is 0, a negative one moves
// the pointer back from LastRead. The pointer is written to the host at
// once.
void ResetCommand(Context& ctx, Conference& conference, std::string_view argument);

// DL:<file>: adds a file of the host's files database to GT_TAG.LST.
void FileRequest(Context& ctx, std::string_view command);

// Looks the exact name up through the database's index; showMissing tells
// the caller when the database is not there.
bool FindFileInDatabase(Context& ctx, std::string_view name, bool showMissing,
                        DatabaseRecord& record);

// Which of FILES_0 .. FILES_4 holds a file: a CRC-32 register over the name
// before its first ".", then four zero bytes; high word XOR low word, mod 5.
uint8_t FileAreaOf(std::string_view name);

// A decimal number with an optional sign and leading blanks, within 32
// bits; false for anything else (TextNumber cannot tell "0" from "X").
bool ReadSignedNumber(std::string_view text, int32_t& value);

}  // namespace kavel
