#include "door/upload/rep_receive.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/data/file_access.h"
#include "door/data/packet_format_file.h"
#include "door/data/node_activity.h"
#include "door/external/local_copy.h"
#include "door/external/program_runner.h"
#include "door/external/transfer_programs.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "door/upload/bluewave_replies.h"
#include "door/upload/packet_members.h"
#include "door/upload/reply_reader.h"
#include "door/upload/todoor_ext.h"
#include "platform/dos.h"

namespace kavel {

namespace {

std::string InWorkDir(const Context& ctx, std::string_view name) {
  return ctx.session.WorkDir + "\\" + std::string(name);
}

uint64_t FileSize(std::string_view path) {
  std::vector<dos::DirEntry> found;
  (void)dos::FindFiles(path, found);  // none found on an error
  return found.empty() ? 0 : found.front().Size;
}

// The first byte of the packet, read as its first text line (the
// archivers' signatures: "PK", "`", anything else LZH).
char FirstByte(Context& ctx, const std::string& path) {
  TextFile file;
  OpenTextOrFail(ctx, file, path, TextRead);
  char first[10] = {};
  size_t got = file.ReadBytes(first, sizeof first);
  CloseText(ctx, file);
  return got > 0 ? first[0] : '\0';
}

// The archiver's result; PKUNZIP's "nothing to do" counts as 0. `kind`
// names the packet to the caller ("REP", "NEW").
ProgramResult Expand(Context& ctx, const std::string& repName, std::string_view kind) {
  const Session& s = ctx.session;
  const Unpacker unpacker = UnpackerFor(FirstByte(ctx, InWorkDir(ctx, repName)));
  ProgramResult result;
  result.ExitCode = 0;
  switch (unpacker) {
    case Unpacker::Zip:
      result = RunProgram(ctx, s.UnzipPath, UnpackTail(unpacker, repName));
      if (result.ExitCode != 0 && UnzipSucceeded(result.ExitCode)) {
        result.ExitCode = 0;
        LogProgramErrors(ctx, result);  // as after any run that succeeded
      }
      break;
    case Unpacker::Arj:
    case Unpacker::Lha: {
      const bool arj = unpacker == Unpacker::Arj;
      const std::string& program = arj ? s.ArjPath : s.LhaPath;
      if (!program.empty()) {
        result = RunProgram(ctx, program, UnpackTail(unpacker, repName));
      } else {
        RedLine(ctx, "SORRY: Your " + std::string(kind) + " packet cannot be un-" + (arj ? "ARJ" : "LZH") + "'ed",
                LineBreak::Before);
        WriteLog(ctx, arj ? "Un ARJ failure" : "Un LZH failure");
      }
      break;
    }
  }
  return result;
}

}  // namespace

ProgramResult ReceiveFile(Context& ctx, std::string_view extension) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  const std::string name = ctx.config.BoardId + std::string(extension);
  (void)dos::DeleteFile(InWorkDir(ctx, name));  // there is none unless an earlier transfer left one

  const char protocol = ctx.control.Protocol;
  SendText(ctx, "\r\n" + c.ColourText + "     Protocol: " + c.ColourValue + ProtocolName(protocol));
  SendText(ctx, "\r\n" + c.ColourText + "File selected: " + c.ColourValue + name + "\r\n\r\n");
  // A prepack run copies the packet: there is nobody to begin or abort.
  if (!s.PrepackMode)
    SendText(ctx, c.ColourValue + "RECEIVE" + s.Prompts.CountdownText + " " + s.Prompts.AbortHint + "\r\n" +
                      c.ColourReset);

  if (s.LocalSession) {
    const uint64_t size = FileSize(s.UploadDir + "\\" + name);
    ProgramResult copy = RunProgram(ctx, CommandInterpreter(ctx), LocalReceiveTail(ctx, name));
    // A packet cut short is a failed upload, not one for the archiver.
    if (copy.ExitCode == 0 && !CopiedWhole(InWorkDir(ctx, name), size)) {
      (void)dos::DeleteFile(InWorkDir(ctx, name));  // the upload has failed either way
      copy.ExitCode = CopyIncomplete;
    }
    return copy;
  }
  ProgramResult result = protocol == 'H' ? RunProgram(ctx, s.HsLinkPath, HsLinkReceiveTail(ctx))
                                         : RunProgram(ctx, s.ZmodemPath, DszReceiveTail(ctx, protocol, name));
  PauseAfterTransfer(ctx);
  return result;
}

namespace {

// The upload from the received packet on: report, account, expand, read.
UploadOutcome ReadPacket(Context& ctx, ProgramResult received, UploadTally* tally) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  const bool blueWave = PacketFormatOf(ctx) == PacketFormat::BlueWave;
  const std::string kind = blueWave ? "NEW" : "REP";
  const std::string repName = ReplyPacketName(ctx);
  const std::string msgName = ctx.config.BoardId + ".MSG";

  const std::string repPath = InWorkDir(ctx, repName);
  if (!dos::FileExists(repPath) || received.ExitCode != 0) {
    RedLine(ctx, "WARNING: " + repName + " file upload failed", LineBreak::Before);
    if (!s.LocalSession)
      WriteLog(ctx, "Error [" + NumberText(received.ExitCode) + "] executing " + ProtocolTag(ctx.control.Protocol));
    LogProgramErrors(ctx, received);
    return UploadOutcome::Failed;
  }

  const uint64_t size = FileSize(repPath);
  const uint32_t seconds = received.Seconds == 0 ? 1 : received.Seconds;
  const std::string report = "Received " + NumberText(size) + " bytes of [" + repName + "]";
  if (s.LocalSession) {
    WriteLog(ctx, report);
  } else {
    const std::string speed = NumberText(size / seconds);
    WriteLog(ctx, report + " at " + speed + " cps");
    SendText(ctx, "\r\n" + c.ColourText + "Average transfer speed: " + c.ColourValue + speed + c.ColourText +
                      " bytes/second" + "\r\n");
  }

  // What the copy that brought an HS/Link REP said, before the next run.
  LogProgramErrors(ctx, received);
  if (s.HostFileDatabase) {
    if (WriteTransferList(ctx, {TransferListCallerLine(ctx), TransferListFileLine(size, repPath)}))
      RunAccounting(ctx);
    DeleteTransferList(ctx);
  }

  if (blueWave) {
    // What an earlier upload of the call left is no part of this packet.
    for (const char* pattern : {"*.UPL", "*.OLC", "*.PDQ", "*.REQ"}) DeletePacketMembers(ctx, pattern);
  }
  SendText(ctx, "\r\n" + c.ColourText + "Expanding " + kind + " packet..." + "\r\n");
  ProgramResult expanded = Expand(ctx, repName, kind);

  if (expanded.ExitCode == 0 && blueWave) return ReadBlueWaveReplies(ctx, tally);
  if (expanded.ExitCode == 0) {
    if (dos::FileExists(InWorkDir(ctx, msgName))) {
      const UploadOutcome outcome = ReadReplies(ctx, tally);
      // After the replies, so a conference the caller drops stays dropped
      // even when a reply was posted in it.
      ReadToDoorExt(ctx);
      return outcome;
    }
    // A reader that only changed subscriptions may send no replies.
    if (ReadToDoorExt(ctx)) return UploadOutcome::Done;
    SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed + "Your uploaded packet contains no " + c.ColourValue +
                      msgName + "\r\n");
    WriteLog(ctx, "No [" + msgName + "] in REP packet");
    return UploadOutcome::Failed;
  }
  RedLine(ctx, "Decompression program exited with errorlevel " + NumberText(expanded.ExitCode), LineBreak::Before);
  WriteLog(ctx, "Error [" + NumberText(expanded.ExitCode) + "] executing " + ArchiverTag(ctx.control.Archiver));
  LogProgramErrors(ctx, expanded);
  return UploadOutcome::Failed;
}

void StartUpload(Context& ctx) {
  WriteLog(ctx, "U)pload");
  SetNodeActivity(ctx, "UPLOAD");
}

}  // namespace

std::string ReplyPacketName(const Context& ctx) {
  return ctx.config.BoardId + (PacketFormatOf(ctx) == PacketFormat::BlueWave ? ".NEW" : ".REP");
}

UploadOutcome UploadPacket(Context& ctx, UploadTally* tally) {
  StartUpload(ctx);
  const std::string name = ReplyPacketName(ctx);
  return ReadPacket(ctx, ReceiveFile(ctx, name.substr(name.size() - 4)), tally);
}

UploadOutcome ReadUploadedPacket(Context& ctx, ProgramResult transfer) {
  StartUpload(ctx);
  transfer.ExitCode = 0;  // the send succeeded: whether the REP came decides
  return ReadPacket(ctx, std::move(transfer), nullptr);
}

}  // namespace kavel
