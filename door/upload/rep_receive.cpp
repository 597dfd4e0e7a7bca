#include "door/upload/rep_receive.h"

#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/data/board_files.h"
#include "door/data/file_access.h"
#include "door/external/local_copy.h"
#include "door/external/program_runner.h"
#include "door/external/transfer_programs.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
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
  dos::FindFiles(path, found);
  return found.empty() ? 0 : found.front().Size;
}

// The first byte of the packet, read as its first text line (the
// archivers' signatures: "PK", "`", anything else LZH).
char FirstByte(Context& ctx, const std::string& path) {
  TextFile file;
  OpenText(ctx, file, path, TextRead, OnFailure::Fatal);
  char first[10] = {};
  size_t got = file.ReadBytes(first, sizeof first);
  CloseText(ctx, file);
  return got > 0 ? first[0] : '\0';
}

void Expand(Context& ctx, const std::string& repName) {
  const Session& s = ctx.session;
  ExternalState& ext = ctx.external;
  const Unpacker unpacker = UnpackerFor(FirstByte(ctx, InWorkDir(ctx, repName)));
  ext.LastExitCode = 0;
  switch (unpacker) {
    case Unpacker::Zip:
      RunProgram(ctx, s.UnzipPath, UnpackTail(unpacker, repName));
      if (UnzipSucceeded(ext.LastExitCode)) ext.LastExitCode = 0;
      break;
    case Unpacker::Arj:
    case Unpacker::Lha: {
      const bool arj = unpacker == Unpacker::Arj;
      const std::string& program = arj ? s.ArjPath : s.LhaPath;
      if (!program.empty()) {
        RunProgram(ctx, program, UnpackTail(unpacker, repName));
      } else {
        RedLine(ctx, std::string("SORRY: Your REP packet cannot be un-") + (arj ? "ARJ" : "LZH") + "'ed", LineBreak::Before);
        WriteLog(ctx, arj ? "Un ARJ failure" : "Un LZH failure");
      }
      break;
    }
  }
}

}  // namespace

void ReceiveFile(Context& ctx, std::string_view extension) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  const std::string name = ctx.config.BoardId + std::string(extension);
  dos::DeleteFile(InWorkDir(ctx, name));

  const char protocol = ctx.control.Protocol;
  SendText(ctx, "\r\n" + c.ColourText + "     Protocol: " + c.ColourValue + ProtocolName(protocol));
  SendText(ctx, "\r\n" + c.ColourText + "File selected: " + c.ColourValue + name + "\r\n\r\n");
  SendText(ctx, c.ColourValue + "RECEIVE" + s.Prompts.CountdownText + " " + s.Prompts.AbortHint + "\r\n" +
                    c.ColourReset);

  if (s.LocalSession) {
    const uint64_t size = FileSize(s.UploadDir + "\\" + name);
    RunProgram(ctx, CommandInterpreter(ctx), LocalReceiveTail(ctx, name));
    // A packet cut short is a failed upload, not one for the archiver.
    if (ctx.external.LastExitCode == 0 && !CopiedWhole(InWorkDir(ctx, name), size)) {
      dos::DeleteFile(InWorkDir(ctx, name));
      ctx.external.LastExitCode = CopyIncomplete;
    }
    return;
  }
  if (protocol == 'H')
    RunProgram(ctx, s.HsLinkPath, HsLinkReceiveTail(ctx));
  else
    RunProgram(ctx, s.ZmodemPath, DszReceiveTail(ctx, protocol, name));
  PauseAfterTransfer(ctx);
}

void UploadPacket(Context& ctx, bool receiveFirst) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  ExternalState& ext = ctx.external;
  const std::string repName = ctx.config.BoardId + ".REP";
  const std::string msgName = ctx.config.BoardId + ".MSG";

  WriteLog(ctx, "U)pload");
  SetNodeActivity(ctx, "UPLOAD");
  ext.LastExitCode = 0;
  if (receiveFirst) ReceiveFile(ctx, ".REP");

  const std::string repPath = InWorkDir(ctx, repName);
  if (!dos::FileExists(repPath) || ext.LastExitCode != 0) {
    RedLine(ctx, "WARNING: " + repName + " file upload failed", LineBreak::Before);
    ctx.session.PacketFailed = true;
    if (!s.LocalSession)
      WriteLog(ctx, "Error [" + NumberText(ext.LastExitCode) + "] executing " + ProtocolTag(ctx.control.Protocol));
    LogProgramErrors(ctx);
    return;
  }

  const uint64_t size = FileSize(repPath);
  const uint32_t seconds = ext.LastRunSeconds == 0 ? 1 : ext.LastRunSeconds;
  const std::string report = "Received " + NumberText(size) + " bytes of [" + repName + "]";
  if (s.LocalSession) {
    WriteLog(ctx, report);
  } else {
    const std::string speed = NumberText(size / seconds);
    WriteLog(ctx, report + " at " + speed + " cps");
    SendText(ctx, "\r\n" + c.ColourText + "Average transfer speed: " + c.ColourValue + speed + c.ColourText +
                      " bytes/second" + "\r\n");
  }

  if (s.HostFileDatabase) {
    if (WriteTransferList(ctx, {TransferListCallerLine(ctx), TransferListFileLine(size, repPath)}))
      RunAccounting(ctx);
    DeleteTransferList(ctx);
  }

  SendText(ctx, "\r\n" + c.ColourText + "Expanding REP packet..." + "\r\n");
  Expand(ctx, repName);

  if (ext.LastExitCode == 0) {
    if (dos::FileExists(InWorkDir(ctx, msgName))) {
      ReadReplies(ctx);
      // After the replies, so a conference the caller drops stays dropped
      // even when a reply was posted in it.
      ReadToDoorExt(ctx);
      return;
    }
    // A reader that only changed subscriptions may send no replies.
    if (ReadToDoorExt(ctx)) return;
    SendText(ctx, "\r\n" + c.ColourBold + c.ColourRed + "Your uploaded packet contains no " + c.ColourValue +
                      msgName + "\r\n");
    WriteLog(ctx, "No [" + msgName + "] in REP packet");
    ctx.session.PacketFailed = true;
    return;
  }
  RedLine(ctx, "Decompression program exited with errorlevel " + NumberText(ext.LastExitCode), LineBreak::Before);
  WriteLog(ctx, "Error [" + NumberText(ext.LastExitCode) + "] executing " + ArchiverTag(ctx.control.Archiver));
  ctx.session.PacketFailed = true;
  LogProgramErrors(ctx);
}

}  // namespace kavel
