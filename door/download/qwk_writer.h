// The QWK packet: MESSAGES.DAT with its conference and personal indexes,
// the net-status blocks, DOOR.ID, CONTROL.DAT, TOREADER.EXT (QWKE), the
// display files and the pointer file, named after the board's BoardId.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/download/messages_dat.h"
#include "door/download/packet_writer.h"

namespace kavel {

struct Context;

// `archiveName` for the call's build number `builds`: the 2nd to 10th end
// in 1-9 instead of their last character.
std::string NumberedArchiveName(std::string_view archiveName, uint16_t builds);

class QwkWriter final : public PacketWriter {
 public:
  explicit QwkWriter(Context& ctx) : ctx_(ctx) {}
  ~QwkWriter() override;
  QwkWriter(const QwkWriter&) = delete;
  QwkWriter& operator=(const QwkWriter&) = delete;

  // BoardId + ".QWK", numbered by NumberedArchiveName.
  std::string ArchiveName(uint16_t build) const override;
  std::string_view FormatName() const override { return "QWK"; }

  PacketCounts Begin() override;
  PacketCounts BeginConference(const Conference& conference) override;
  PacketCounts Message(const PacketMessage& message) override;
  PacketCounts CorruptedMessage(const MessageHeader& header, std::string_view text) override;
  void EndConference() override;
  void NetStatus() override;
  void EndMessages() override;
  DisplayFiles AddControlFiles() override;
  void AddPointerFile() override;
  void Abandon() override;

 private:
  PacketCounts Counts() const;

  Context& ctx_;
  QwkPacket packet_;
};

}  // namespace kavel
