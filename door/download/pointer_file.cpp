#include <string>

#include "door/core/context.h"
#include "door/download/messages_dat.h"
#include "door/download/packet_files.h"
#include "door/download/packet_output.h"
#include "door/records/bytes.h"

namespace kavel {

namespace {

constexpr uint16_t RecordSize = 4;

void AppendRecord(std::string& out, uint16_t first, uint16_t second) {
  uint8_t record[RecordSize];
  PutWord(record, 0, first);
  PutWord(record, 2, second);
  out.append(reinterpret_cast<char*>(record), RecordSize);
}

}  // namespace

void WritePointerFile(Context& ctx) {
  std::string bytes;
  AppendRecord(bytes, NoConference, NoConference);
  for (const Conference& c : ctx.conferences.Entries) AppendRecord(bytes, c.Number, c.NewLastRead);
  PacketOutput out;
  CreatePacketOutput(ctx, out, PacketFilePath(ctx, ctx.config.BoardId + ".PTR"), RecordSize);
  AppendPacketBytes(ctx, out, bytes);
  ClosePacketOutput(ctx, out);
}

}  // namespace kavel
