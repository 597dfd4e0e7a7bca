// A pointer file (BoardId + ".PTR") uploaded at the reset menu's U: it is
// copied in from the upload directory, as in a local logon, checked and
// applied to the joined conferences. Any fatal error, and a pointer left
// outside its conference's messages, is a finding.
#include <cstdint>
#include <string>

#include "door/core/fatal_error.h"
#include "door/upload/reset_menu.h"
#include "fixtures/context/door_context.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputRun run;
  static const fixture::Board board = fuzz::UploadBoard();
  fuzz::WriteFreshBoard(board);
  fuzz::DoorRun ctx = fuzz::StartedDoor({".", "D:", "/LL:John", "Doe"});
  if (!ctx) fuzz::Finding("the upload board does not start");
  fuzz::WriteNative(fuzz::Native(ctx->session.UploadDir) + "/" + ctx->config.BoardId + ".PTR",
                    std::string_view(reinterpret_cast<const char*>(data), size));
  ctx->terminal.TypeAhead = "U M";  // upload, and back to the menu when it fails
  if (fixture::RunJob(*ctx, [&] { ResetMenu(*ctx); })) fuzz::Finding("fatal error on a pointer file");
  for (const Conference& c : ctx->conferences.Entries)
    if (c.LastRead > c.High && c.LastRead != c.SavedLastRead) fuzz::Finding("a pointer past the last message");
  return 0;
}
