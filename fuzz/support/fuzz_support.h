// What the fuzz targets share: a scratch directory of their own, a board
// written afresh for each input with the door's environment, a door
// context started on it, and the checks that make a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/context.h"
#include "fixtures/lib/board.h"

namespace kavel::fuzz {

// The process's scratch directory, removed at exit: drive C: (the board)
// is its "c", the work drive D: its "d".
const std::string& Scratch();
std::string DriveC();
std::string DriveD();

// Held for the length of one input: the process's directory is a scratch
// one meanwhile (the door changes it, and relative names from the input
// land there), and libFuzzer's own afterwards (it reads inputs by
// relative paths).
class InputRun {
 public:
  InputRun();
  ~InputRun();
  InputRun(const InputRun&) = delete;
  InputRun& operator=(const InputRun&) = delete;

 private:
  std::string dir_;
};

// Says what was found and aborts, so the fuzzer keeps the input.
[[noreturn]] void Finding(std::string_view what);

// The input split at each `separator`, into at most `parts` pieces (the
// last one takes the rest).
std::vector<std::string> Split(std::string_view input, std::string_view separator, size_t parts);

std::string ReadNative(const std::string& path);
void WriteNative(const std::string& path, std::string_view bytes);
// A board file damaged by an input: its first byte says how (odd: the rest
// replaces the file; even: the next two bytes are an offset and the rest
// overwrites the file there, growing it as needed).
void DamageFile(const std::string& path, std::string_view input);

// The native path of a DOS path; Finding when it does not map.
std::string Native(std::string_view dosPath);

// Both drives emptied, the board written on C:, and the door's
// environment (drives, GTPATH, PATH and COMSPEC to the built stand-ins)
// set for it.
void WriteFreshBoard(const fixture::Board& board);

// A door context of one input. When it goes it lets go of the caller's
// line and the log, as log-off would: an input whose call did not end
// would otherwise leave their descriptors open for good.
struct EndOfInput {
  void operator()(Context* ctx) const;
};
using DoorRun = std::unique_ptr<Context, EndOfInput>;

// A door context with its screen thrown away (shown on standard error with
// KAVEL_FUZZ_SHOW set), no pauses after transfers and short lock retries.
DoorRun QuietDoorContext();

// A door context started on the board with `args` (early phase and
// start-up), `prepare` run on it first; nullptr when the run ended there.
DoorRun StartedDoor(const std::vector<std::string>& args, const std::function<void(Context&)>& prepare = {});

// Every archiver, transfer program and the command interpreter become
// /bin/true: they end at once with 0 and leave the files as they are.
void QuickPrograms(Context& ctx);

// What the door sent on a telnet line, read as a telnet client reads it:
// the data (IAC IAC one FFh, commands dropped, and when the door's side is
// not binary CR NUL one CR), and what breaks the line's form: a CR followed
// by neither NUL nor LF, a command cut off at the end.
struct TelnetReading {
  std::string data;
  bool crWithoutNul = false, commandCut = false;
};
TelnetReading ReadTelnetLine(std::string_view line, bool doorBinary);
// The caller's side taking every offer of the door: both sides binary.
std::string TelnetAcceptance();
// What a socket holds now, read without waiting.
std::string DrainSocket(int fd);

// One input on the upload board (below) with one of its files below the
// host directory damaged: the input's first byte picks it from `files`
// ("*" stands for John Doe's stamp), the rest goes to DamageFile. Holds
// the input's InputRun.
class DamagedBoard {
 public:
  DamagedBoard(const std::vector<std::string>& files, const uint8_t* data, size_t size);
  // False: the input is too short to name a file and a way.
  bool Written() const { return written_; }
  const fixture::Board& Board() const;

 private:
  InputRun run_;
  bool written_ = false;
};

// A message base is whole: MESSAGE.CTL is a number of 128-byte records
// numbered one after the other. Finding otherwise.
void CheckMessageBase(const std::string& nativeDir);

// The board of the upload targets: the caller John Doe (class B, netmail
// credits) and the sysop Rita Vance; conferences 1 General (messages, one
// with an origin line), 2 Netmail (FidoNet, net 123), 3 Read only,
// 4 Private only, 5 Approval (the caller waits), 9 Sysop; a nodelist, a
// files database with FILE.ZIP, an upload directory, QWKE on.
fixture::Board UploadBoard();

// An upload target's start: the upload board written afresh and the
// caller John Doe started in a local logon, the programs quick; Finding
// when the board does not start.
DoorRun StartedUpload(const fixture::Board& board);

// An input of one byte of switches and then parts, split as Split does.
struct SwitchedInput {
  uint8_t Switches = 0;
  std::vector<std::string> Parts;
};
SwitchedInput ReadSwitchedInput(const uint8_t* data, size_t size, std::string_view separator, size_t parts);

}  // namespace kavel::fuzz
