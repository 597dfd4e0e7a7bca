// The steps of a download after the build: compression of the packet
// files into the archive, sending it with the caller's protocol, and the
// commit after a successful transfer. Each returns what the next needs;
// download_command.cpp runs them in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/data/control_file.h"
#include "door/external/program_runner.h"
#include "door/external/transfer_programs.h"
#include "platform/dos.h"

namespace kavel {

struct Context;
struct PacketBuild;

struct [[nodiscard]] CompressedPacket {
  bool Packed = false;
  uint16_t Builds = 0;      // the call's builds, this one counted
  std::string ArchiveName;  // the build's
};
// Packs the work directory's packet files into the archive.
CompressedPacket CompressPacket(Context& ctx, const PacketBuild& build, uint16_t buildsBefore);

// The archive to send, and whether GT_TAG.LST's files go with it.
struct PacketToSend {
  std::string ArchiveName;
  bool TaggedFiles = false;
};

// A tagged file that went into the transfer: its GT_TAG.LST line as
// GT_XMIT.LST holds it.
struct TaggedFile {
  std::string Line;
  std::string Name;
  uint64_t Size = 0;
};

enum class SendResult : uint8_t {
  Sent,
  Refused,              // by the time or allowance check; nothing written
  TransferListNotWritten,
  Cancelled,            // Esc at the start prompt
  NoDownloadDirectory,  // a local send had nowhere to copy to
  Failed,               // the transfer program (or the copy) failed
};
// What a send came to. Unless it was refused, the host's transfer list
// is left for the caller to delete after the commit.
struct [[nodiscard]] SentPacket {
  SendResult Result = SendResult::Failed;
  std::string ArchiveName;
  TransferTotals Totals;
  std::vector<TaggedFile> Tagged;  // the tagged files that went along
  uint32_t Seconds = 1;            // the transfer's run time
  ProgramResult Reply;             // HS/Link: what brought the REP back
  bool HangUpAfter = false;
  // A local send: what it put into the download directory, for taking
  // back when the download does not count.
  std::vector<std::string> Copies;
  std::string Cause;      // Failed: why, in the copy program's words where it gave them
  bool CopyLeft = false;  // Failed: a copy could not be taken back
};
// `whileSending` (if any) is the door's own work while the transfer's
// first program runs (see RunProgram).
SentPacket SendPacket(Context& ctx, const PacketToSend& packet, const std::function<void()>& whileSending = nullptr);

struct [[nodiscard]] CommittedPacket {
  bool Committed = false;  // false: the pointers could not be saved; nothing was counted
  bool Deposited = false;  // the time bank paid for `messages`: a resend earns nothing
  // Not committed: the DOS error on File and the errno that gave it.
  dos::Result Error;
  int Errno = 0;
  std::string File;
  bool CopyLeft = false;  // a local send's copy could not be taken back

  // "I/O error [n] on file [path] (the Linux path: the system's reason)".
  std::string Cause() const;
};
// The transfer went through: pointers, accounts and the host's logs;
// `messages` are the packet's, for the time bank. When the pointers
// cannot be saved, a local send's copies are taken back.
// `drafted` (if any): the saved pointers drafted while the packet went out
// (DraftSavedPointers).
CommittedPacket CommitTransfer(Context& ctx, const SentPacket& sent, uint32_t messages,
                               SettingsDraft* drafted = nullptr);

}  // namespace kavel
