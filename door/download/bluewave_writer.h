// The Blue Wave mail packet: <ID>.INF (the board, the caller and every
// conference the caller may enter as an area), <ID>.MIX (one record per
// joined area, in INF order, also without new mail), <ID>.FTI (a header
// per message, areas in INF order) and <ID>.DAT (the texts), the display
// files and the pointer file. The ID is the board's BoardId; the archive
// is named by bluewave_name.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/terminal_state.h"
#include "door/download/packet_output.h"
#include "door/download/packet_writer.h"

namespace kavel {

struct Context;

// The INF area flags of a conference for the caller.
uint16_t BlueWaveAreaFlags(const Context& ctx, const Conference& conference);

class BlueWaveWriter final : public PacketWriter {
 public:
  // Takes the packet's date and digit for its name.
  explicit BlueWaveWriter(Context& ctx);
  ~BlueWaveWriter() override;
  BlueWaveWriter(const BlueWaveWriter&) = delete;
  BlueWaveWriter& operator=(const BlueWaveWriter&) = delete;

  // BoardId + "." + weekday letters + the digit; the same for every build.
  std::string ArchiveName(uint16_t build) const override;
  std::string_view FormatName() const override { return "Blue Wave"; }

  PacketCounts Begin() override;
  PacketCounts BeginConference(const Conference& conference) override;
  PacketCounts Message(const PacketMessage& message) override;
  PacketCounts CorruptedMessage(const MessageHeader& header, std::string_view text) override;
  void EndConference() override;
  // Net status travels as the "any name" flag of the INF areas.
  void NetStatus() override {}
  // Closes FTI and DAT and writes the MIX.
  void EndMessages() override;
  // The display files, then the INF naming them.
  DisplayFiles AddControlFiles() override;
  // The pointer file; the packet is whole, so its digit is kept.
  void AddPointerFile() override;
  void Abandon() override;

 private:
  // A conference begun: where its headers start and what it holds.
  struct Area {
    uint16_t Number = 0;
    int32_t FtiOffset = 0;
    uint16_t Total = 0, Personal = 0;
  };

  PacketCounts Counts() const;
  void Store(const MessageHeader& header, const std::vector<std::string>& lines);

  Context& ctx_;
  DateTime date_;
  uint8_t digit_ = 0;
  PacketOutput fti_, dat_;
  std::vector<Area> areas_;
  const Conference* current_ = nullptr;
  bool plain_ = false;  // the current conference takes 7-bit text only
  uint32_t messages_ = 0, personal_ = 0;
  std::string text_;  // kept from message to message
  std::vector<std::string> one_;  // a placeholder's single line
};

}  // namespace kavel
