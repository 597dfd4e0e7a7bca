/*
 * Builds the whole pointer file in memory as fixed-size records, then writes it with a single
 * append.
 */
#include "door/download/pointer_file.h"

#include <string>

#include "door/core/context.h"
#include "door/download/messages_dat.h"
#include "door/download/packet_output.h"
#include "door/records/pointer_file_record.h"

namespace kavel {

namespace {

void AppendRecord(std::string& out, uint16_t conference, uint16_t lastRead) {
  uint8_t record[PointerRecordSize];
  EncodePointerRecord({conference, lastRead}, record);
  out.append(reinterpret_cast<char*>(record), PointerRecordSize);
}

}  // namespace

void WritePointerFile(Context& ctx) {
  std::string bytes;
  // The leading record goes in even when the conference table is empty.
  AppendRecord(bytes, NoConference, NoConference);
  // Entries are not filtered by State, so three conferences give four records in table order.
  for (const Conference& c : ctx.conferences.Entries) AppendRecord(bytes, c.Number, c.NewLastRead);
  PacketOutput out;
  CreatePacketOutput(ctx, out, PacketFilePath(ctx, ctx.config.BoardId + ".PTR"), PointerRecordSize);
  AppendPacketBytes(ctx, out, bytes);
  ClosePacketOutput(ctx, out);
}

}  // namespace kavel
