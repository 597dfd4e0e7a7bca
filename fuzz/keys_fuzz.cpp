// Keys arriving on the caller's line: a remote call on the demo board whose
// line is a pipe holding the input, driven through the main menu and
// everything it reaches. The archivers and transfer programs end at once
// (they are not the door's), and the clock moves a second on each reading,
// so once the keys run out the input time-out ends the call. The call ends
// through log-off; anything else (a crash, a sanitizer report, a hang, an
// exception other than the door's exit) is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "door/core/fatal_error.h"
#include "door/startup/call_end.h"
#include "door/startup/main_menu.h"
#include "fixtures/context/door_context.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

namespace {

fixture::Board KeysBoard() {
  fixture::Board b = fuzz::UploadBoard();
  b.Drop->Connection = "19200,2400";
  return b;
}

// The local time `seconds` after `start`.
DateTime ClockAt(time_t start, long seconds) {
  const time_t t = start + seconds;
  std::tm lt{};
  localtime_r(&t, &lt);
  return DateTime{static_cast<uint16_t>(lt.tm_year + 1900), static_cast<uint16_t>(lt.tm_mon + 1),
                  static_cast<uint16_t>(lt.tm_mday),        static_cast<uint16_t>(lt.tm_hour),
                  static_cast<uint16_t>(lt.tm_min),         static_cast<uint16_t>(lt.tm_sec)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;  // the pipe holds it all
  fuzz::InputRun run;
  static const fixture::Board board = KeysBoard();
  fuzz::WriteFreshBoard(board);

  int keys[2];
  if (pipe2(keys, O_CLOEXEC) != 0) fuzz::Finding("no pipe");
  const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (write(keys[1], data, size) != static_cast<ssize_t>(size)) fuzz::Finding("the pipe took less");
  const std::string line = "fd:" + std::to_string(keys[0]) + "," + std::to_string(sink);
  setenv("DOS_COM1", line.c_str(), 1);

  const time_t start = std::time(nullptr);
  long readings = 0;
  fuzz::DoorRun ctx = fuzz::StartedDoor({".", "D:"}, [&](Context& c) {
    c.terminal.ReadClock = [start, &readings] { return ClockAt(start, readings++); };
  });
  if (!ctx) fuzz::Finding("the remote call does not start");
  fuzz::QuickPrograms(*ctx);
  (void)fixture::RunJob(*ctx, [&] { (void)RunMainMenu(*ctx); });  // any end of the call will do
  ctx.reset();
  close(keys[0]);
  close(keys[1]);
  close(sink);
  return 0;
}
