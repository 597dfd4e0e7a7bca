#include "door/startup/log_off.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/control_file.h"
#include "door/data/file_access.h"
#include "door/data/work_dir.h"
#include "door/external/transfer_programs.h"
#include "door/line/serial_port.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/clock.h"
#include "door/terminal/help_files.h"
#include "door/terminal/line_input.h"
#include "door/terminal/local_screen.h"
#include "door/terminal/output.h"
#include "door/upload/reply_reader.h"
#include "platform/dos.h"

namespace kavel {

namespace {


// Discards what the caller typed ahead, on the line and in the buffer.
void DiscardModemInput(Context& ctx) {
  PortDiscardReceived(ctx);
  ctx.terminal.TypeAhead.clear();
}

void ShowGoodbyeFile(Context& ctx) {
  const Session& s = ctx.session;
  if (s.WorkDir.empty()) return;
  const std::string path = s.WorkDir + "\\GOODBYE";
  TextFile in;
  if (OpenText(ctx, in, path, TextRead).Failed()) {
    TextFile out;
    CopyDisplayFile(ctx, s.GoodbyeFile, out, true, path);
    if (OpenText(ctx, in, path, TextRead).Failed()) return;
  }
  std::string line;
  while (in.ReadLine(line)) {
    SendText(ctx, line + "\r\n");
    char key;
    if (KeyAvailable(ctx, key)) {
      DiscardModemInput(ctx);
      SendText(ctx, s.Colours.ColourBold + s.Colours.ColourRed + "^K" + "\r\n");
      break;
    }
  }
  CloseText(ctx, in);
}

// The host's own log shows where the caller left.
void NoteHostLog(Context& ctx) {
  if (ctx.terminal.ClockDate.empty()) SetClockFields(ctx);
  const auto& t = ctx.terminal;
  TextFile log;
  if (OpenText(ctx, log, ctx.session.Host.LogDir + "\\GT.LOG", TextAppend).Failed()) return;
  (void)log.WriteLine(t.ClockDate.substr(0, 5) + " " + t.ClockTime.substr(0, 5) + "   ; LOGOFF VIA KAVEL");
  CloseText(ctx, log);
}

void PauseBeforeHangUp(Context& ctx) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ctx.terminal.HangUpPauseMs);
  while (std::chrono::steady_clock::now() < end) {
    // Lets the queued "Thanks for calling" reach the caller meanwhile.
    PortTransmitCount(ctx);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int LogOff(Context& ctx, char answer, const UploadAccounts& unsettled) {
  Session& s = ctx.session;
  // Every error from here on is ignored, so that the run always ends: a
  // fatal error raised on the way ends the step it came from instead of
  // starting another log-off.
  ctx.terminal.FatalInProgress = true;
  const bool goodbye = answer == 'G' && s.Opt.GoodbyeCommand;

  if (goodbye && !s.GoodbyeFile.empty()) IgnoringFatalErrors([&] { ShowGoodbyeFile(ctx); });
  IgnoringFatalErrors(
      [&] { SendText(ctx, "\r\n" + s.Colours.ColourReset + "Hang loose while I clean up my mess..."); });

  // A call that ends in the middle of an upload or a send: the replies
  // posted so far are counted, and the host's transfer list goes.
  if (unsettled.Pending) {
    UploadAccounts accounts = unsettled;
    IgnoringFatalErrors([&] { SettleUploadAccounts(ctx, accounts); });
  }
  if (ctx.external.TransferListWritten) IgnoringFatalErrors([&] { DeleteTransferList(ctx); });

  if (ctx.board.ControlRecordNumber != 0) {
    ctx.control.InDoor = 0;
    IgnoringFatalErrors([&] { WriteCallerRecord(ctx); });
  }

  if (!s.WorkDir.empty()) {
    IgnoringFatalErrors([&] { CleanWorkDir(ctx); });
    // Leave the work directory before removing it; a run that never
    // entered it (a test, a fatal error on the way in) stays where it is.
    // What cannot be removed or left is left as it is: the run is ending.
    if (UpperText(dos::GetCurrentDir()) == UpperText(dos::FullPath(s.WorkDir))) (void)dos::ChangeDir("..");
    (void)dos::RemoveDir(s.WorkDir);
  }
  ctx.nodeLock.Release();  // the node is free once its directory is gone
  if (!s.StartDir.empty()) (void)dos::ChangeDir(s.StartDir);

  if (!s.LocalSession && goodbye) {
    IgnoringFatalErrors([&] {
      if (!s.Opt.HostLogFormat) NoteHostLog(ctx);
    });
    IgnoringFatalErrors([&] { SendText(ctx, "  Thanks for calling...\r\n"); });
    IgnoringFatalErrors([&] { WriteLog(ctx, "G)oodbye [Log off]"); });
    IgnoringFatalErrors([&] { PauseBeforeHangUp(ctx); });
    IgnoringFatalErrors([&] { PortClose(ctx, true); });
  } else {
    IgnoringFatalErrors([&] {
      if (s.HostStarted) SendText(ctx, "  Returning to board...");
    });
    IgnoringFatalErrors([&] { SendText(ctx, "\r\n"); });
    IgnoringFatalErrors([&] { WriteLog(ctx, answer == 'G' ? "G)oodbye [Quit]" : "Q)uit"); });
    IgnoringFatalErrors([&] { PortClose(ctx, false); });
  }
  s.RemoteActive = false;

  if (s.Opt.LogEnabled) CloseLog(ctx);
  PutScreenText(ctx, 0, StatusRowIndex, 0x07, std::string(ScreenCols, ' '));
  return s.Opt.GoodbyeCommand ? ExitGoodbyeOffered : ExitNoGoodbye;
}

}  // namespace kavel
