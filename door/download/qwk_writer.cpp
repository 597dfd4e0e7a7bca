/*
 * Builds a QWK packet by handing each step to the functions for its file, with one QwkPacket
 * carrying the state and running counts between them. Begin comes first, then the conferences with
 * their messages, EndMessages, and last the control and pointer files.
 */
#include "door/download/qwk_writer.h"

#include "door/core/context.h"
#include "door/download/control_dat.h"
#include "door/download/door_id.h"
#include "door/download/net_status.h"
#include "door/download/pointer_file.h"
#include "door/download/toreader_ext.h"

namespace kavel {

// Also runs after Abandon, so ClosePacketFiles must bear a second call on the same packet.
QwkWriter::~QwkWriter() { ClosePacketFiles(ctx_, packet_); }

std::string NumberedArchiveName(std::string_view archiveName, uint16_t builds) {
  std::string name(archiveName);
  // Build 3 turns BOARD.QWK into BOARD.QW2; builds 0, 1 and 11 upwards keep the K.
  if (builds >= 2 && builds <= 10 && !name.empty()) name.back() = static_cast<char>('0' + builds - 1);
  return name;
}

std::string QwkWriter::ArchiveName(uint16_t build) const {
  return NumberedArchiveName(ctx_.config.BoardId + ".QWK", build);
}

PacketCounts QwkWriter::Counts() const {
  return {packet_.MessageCount, packet_.PersonalCount, packet_.ConferenceMessages, packet_.ConferencePersonal,
          PacketKBytes(packet_)};
}

PacketCounts QwkWriter::Begin() {
  CreateMessagesDat(ctx_, packet_);
  return Counts();
}

PacketCounts QwkWriter::BeginConference(const Conference& conference) {
  BeginQwkConference(ctx_, packet_, conference);
  return Counts();
}

PacketCounts QwkWriter::Message(const PacketMessage& message) {
  WriteQwkMessage(ctx_, packet_, message.Header, message.Lines);
  return Counts();
}

PacketCounts QwkWriter::CorruptedMessage(const MessageHeader& header, std::string_view text) {
  WriteQwkPlaceholder(ctx_, packet_, header, text);
  return Counts();
}

void QwkWriter::EndConference() { EndQwkConference(ctx_, packet_); }

void QwkWriter::NetStatus() { AddNetStatus(ctx_, packet_); }

void QwkWriter::EndMessages() { CloseMessagesDat(ctx_, packet_); }

// CONTROL.DAT is given the message count and the display files, so call this only once all
// messages are written.
DisplayFiles QwkWriter::AddControlFiles() {
  WriteDoorId(ctx_);
  const DisplayFiles files = AddDisplayFiles(ctx_);
  WriteControlDat(ctx_, packet_.MessageCount, files);
  if (ctx_.config.Qwke) WriteToReaderExt(ctx_);
  return files;
}

void QwkWriter::AddPointerFile() { WritePointerFile(ctx_); }

void QwkWriter::Abandon() { ClosePacketFiles(ctx_, packet_); }

}  // namespace kavel
