/*
 * Builds the text of an early start-up error, splits it between standard output and standard
 * error, and ends the run by throwing DoorExit. Where the Linux facts go depends on whether the
 * host started the door, which also decides if there is a pause before the exit.
 */
#include "door/startup/usage_error.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/core/version.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr const char* UsageScreen[] = {
    "QWK Mail Door for GT Power 17/18 Host Mode",
    "",
    "  KAVEL options drive:",
    "  KAVEL options drive: /LL:username",
    "  KAVEL options drive: /PD:username path",
    "  KAVEL options drive: /PU:username path",
    "",
    "  options   Command line options. At least one of the following:",
    "              .2ABCDEFGHILMNOPQRSUVWXYZ",
    "  drive:    Work drive for temporary files.",
    "  /LL       Local logon to door.",
    "  /PD       Prepack download mode.",
    "  /PU       Prepack upload mode.",
    "  username  User's Logon name - First Last",
    "                             or First ;",
    "  path      Destination directory for .QWK files",
    "            or source directory for .REP files.",
};

}  // namespace

void UsageError(Context& ctx, UsageKind kind, std::string_view text, std::string_view facts,
                std::string_view detail) {
  // Collects everything meant for standard output, so that it goes out in one write further down.
  std::string out = "\n" + std::string(DoorNameAndVersion) + "\n\n";
  switch (kind) {
    case UsageMissingVariable:
      out += std::string(text) + " environment variable is not set\n";
      break;
    case UsageCommandLine:
      for (const char* line : UsageScreen) out += std::string(line) + "\n";
      // The particular complaint follows the long usage screen, where it is the last thing left in
      // view.
      if (!text.empty()) out += "\n" + std::string(text) + "\n";
      break;
    case UsageUnreadableFile:
      out += "Error reading file " + std::string(text) + "\n";
      if (std::string note = dos::UnmappedDriveNote(text); !note.empty()) out += note + "\n";
      break;
  }
  // Left empty when the path's drive is unmapped, as the note already gives the reason and a
  // system error would add nothing.
  std::string sysop = facts.empty() || !dos::UnmappedDriveNote(text).empty() ? "" : std::string(facts) + "\n";
  // The facts say it all on the sysop's own screen; where they go to
  // standard error, the line says what is wrong in the door's words.
  if (!ctx.session.HostStarted) out += sysop;
  else if (!detail.empty()) out += std::string(detail) + "\n";
  // Written and flushed before the facts and the pause, so the text is visible during the wait.
  // For an unreadable file in a host-started run, this holds the error line and the detail, and
  // the facts follow on standard error.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  if (ctx.session.HostStarted && !sysop.empty()) std::fwrite(sysop.data(), 1, sysop.size(), stderr);
  if (ctx.session.HostStarted && ctx.session.UsageWaitSeconds > 0)
    std::this_thread::sleep_for(std::chrono::seconds(ctx.session.UsageWaitSeconds));
  // The kind's value, 1 to 3, travels as the exit code. Throwing lets the callers' local objects
  // be destroyed on the way to the handler, which a direct exit would skip.
  throw DoorExit{kind};
}

}  // namespace kavel
