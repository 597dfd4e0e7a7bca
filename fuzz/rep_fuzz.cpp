// A REP packet posted end to end, from the files its archive held in the
// work directory: the reply file (replies, control messages, netmail
// address lines, QWKE long fields) and TODOOR.EXT, read and posted by the
// upload the menu runs after a transfer. The archive's expansion is the
// archiver's own; here it leaves the files as they are.
//
// Input: one byte of switches (1: QWKE on, 2: the input begins with the
// packet's name block, else a valid one goes first), then the reply file;
// what follows a "--TODOOR.EXT--" line is TODOOR.EXT.
//
// Any fatal error and any damage to a message base is a finding.
#include <cstdint>
#include <string>

#include "door/core/fatal_error.h"
#include "door/upload/rep_receive.h"
#include "fixtures/context/door_context.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::InputRun run;
  static const fixture::Board board = fuzz::UploadBoard();
  const auto [switches, parts] = fuzz::ReadSwitchedInput(data, size, "\n--TODOOR.EXT--\n", 2);
  fuzz::DoorRun ctx = fuzz::StartedUpload(board);
  ctx->config.Qwke = (switches & 1) != 0;

  const std::string id = ctx->config.BoardId;
  std::string msg;
  if (!(switches & 2)) {
    msg.assign(128, ' ');
    msg.replace(0, id.size(), id);
  }
  msg += parts[0];
  const std::string work = fuzz::Native(ctx->session.WorkDir);
  fuzz::WriteNative(work + "/" + id + ".REP", "PK\x03\x04");
  fuzz::WriteNative(work + "/" + id + ".MSG", msg);
  if (parts.size() > 1) fuzz::WriteNative(work + "/TODOOR.EXT", parts[1]);

  // The REP is in the work directory already, as after a transfer.
  if (fixture::RunJob(*ctx, [&] { (void)ReadUploadedPacket(*ctx, ProgramResult{}); }))
    fuzz::Finding("fatal error on a REP packet");
  for (const fixture::Conference& c : board.Conferences)
    if (c.WriteBase) fuzz::CheckMessageBase(board.Native(c.Dir));
  return 0;
}
