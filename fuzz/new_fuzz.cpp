// A Blue Wave reply packet (.NEW) posted end to end, from the files its
// archive left in the work directory: the UPL's records, their text files,
// the offline configuration and the file requests, read and posted as the
// upload does after the expansion (the archive's expansion is the
// archiver's own).
//
// Input: one byte of switches (1: the input is the whole UPL, else a UPL
// header naming the caller goes first and the input is its records; 2:
// the configuration part is a PDQ, else an OLC), then the parts, each
// ended by a "--FILE--" line: UPL, 00000.MSG, 00001.MSG, the
// configuration, the REQ.
//
// Any fatal error and any damage to a message base is a finding.
#include <cstdint>
#include <string>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/records/bluewave_records.h"
#include "door/upload/bluewave_replies.h"
#include "fixtures/context/door_context.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::InputRun run;
  static const fixture::Board board = fuzz::UploadBoard();
  const auto [switches, parts] = fuzz::ReadSwitchedInput(data, size, "\n--FILE--\n", 5);
  fuzz::DoorRun ctx = fuzz::StartedUpload(board);
  ctx->session.ForcedFormat = PacketFormat::BlueWave;

  const std::string id = ctx->config.BoardId;
  std::string upl;
  if (!(switches & 1)) {
    UplHeader header;
    header.LoginName = ctx->session.CallerName;
    upl.assign(UplHeaderSize, '\0');
    EncodeUplHeader(header, reinterpret_cast<uint8_t*>(upl.data()));
  }
  upl += parts[0];
  const std::string work = fuzz::Native(ctx->session.WorkDir);
  fuzz::WriteNative(work + "/" + id + ".NEW", "PK\x03\x04");
  fuzz::WriteNative(work + "/" + id + ".UPL", upl);
  const char* names[] = {"00000.MSG", "00001.MSG", (switches & 2) ? ".PDQ" : ".OLC", ".REQ"};
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string name = names[i - 1][0] == '.' ? id + names[i - 1] : names[i - 1];
    fuzz::WriteNative(work + "/" + name, parts[i]);
  }

  if (fixture::RunJob(*ctx, [&] { (void)ReadBlueWaveReplies(*ctx, nullptr); }))
    fuzz::Finding("fatal error on a Blue Wave reply packet");
  for (const fixture::Conference& c : board.Conferences)
    if (c.WriteBase) fuzz::CheckMessageBase(board.Native(c.Dir));
  return 0;
}
