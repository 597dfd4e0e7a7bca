/*
 * Builds one flag byte per conference number, 1 where the conference has net status, and writes
 * that table both into the message file and into a file of its own.
 */
#include "door/download/net_status.h"

#include <algorithm>
#include <string>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/download/messages_dat.h"
#include "door/records/text_helpers.h"

namespace kavel {

bool NetStatusConfigured(const Context& ctx) {
  return ctx.config.NetStatusCaller && !TrimRight(ctx.config.NetStatusNets).empty();
}

void AddNetStatus(Context& ctx, QwkPacket& packet) {
  if (packet.InMessage) EndQwkMessage(ctx, packet);
  uint16_t highest = 0;
  for (const Conference& c : ctx.conferences.Entries) highest = std::max(highest, c.Number);
  // With 128-byte blocks a highest number of 300 gives 300 / 128 + 1 = 3 blocks, so index 300
  // fits; an empty table still gives one.
  size_t blocks = highest / QwkBlockSize + 1;
  std::string flags(blocks * QwkBlockSize, '\0');
  for (const Conference& c : ctx.conferences.Entries)
    if (IsNetStatusConference(ctx, c)) flags[c.Number] = 1;

  for (size_t b = blocks; b-- > 0;)
    AppendPacketBytes(ctx, packet.Messages, std::string_view(flags).substr(b * QwkBlockSize, QwkBlockSize));

  PacketOutput out;
  CreatePacketOutput(ctx, out, PacketFilePath(ctx, NetFlagsName), QwkBlockSize);
  AppendPacketBytes(ctx, out, flags);
  ClosePacketOutput(ctx, out);
}

}  // namespace kavel
