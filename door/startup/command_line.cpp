/*
 * Turns the door's arguments into a launch: options, work drive and caller. Two arguments take the
 * caller from the drop file, while three to six take it from a /LL: or /P form on the line itself.
 * A malformed line goes to UsageError, and the indexing that follows relies on that call not
 * returning. Options are read before the caller, because a local caller's ANSI setting comes from
 * them.
 */
#include "door/startup/command_line.h"

#include <ctime>
#include <string>

#include "door/core/context.h"
#include "door/records/text_helpers.h"
#include "door/startup/drop_file.h"
#include "door/startup/usage_error.h"

namespace kavel {

namespace {

constexpr size_t NameLength = 30;
constexpr uint32_t LocalSpeed = 115200;

// Local time as 0 to 1439: 13:05 gives 13 * 60 + 5 = 785.
uint16_t MinuteOfDayNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint16_t>(local.tm_hour * 60 + local.tm_min);
}

// /LL:, /PD: and /PU: runs: the caller is named on the command line.
LaunchCaller ReadLocalLogon(Context& ctx, const std::vector<std::string>& args, const Options& opt) {
  Session& s = ctx.session;
  LaunchCaller caller;
  std::string a = UpperText(args[2]);
  bool prepack = a.starts_with("/P");
  // The size test guards a[3]. In "/PD:ANN" the letter at index 2 is the prepack command and the
  // name starts at index 4.
  if ((!prepack && !a.starts_with("/LL")) || a.size() < 4 || a[3] != ':')
    UsageError(ctx, UsageCommandLine);

  if (prepack) {
    caller.Prepack = true;
    caller.PrepackCommand = a[2];
    if (a[2] == 'D' || a[2] == 'U') {
      // The directory is the fifth argument, so the fourth must be there too, with ";" standing
      // for no second name word.
      if (args.size() < 5) UsageError(ctx, UsageCommandLine);
      (a[2] == 'D' ? s.DownloadDir : s.UploadDir) = UpperText(args[4]);
      // After the directory, the sysop may force the run's packet format.
      if (args.size() == 6) {
        caller.Format = PacketFormatOfWord(args[5]);
        if (!caller.Format)
          UsageError(ctx, UsageCommandLine,
                     "Unknown packet format [" + args[5] + "]: the word after the path is QWK or BW");
      }
    }
  }
  // Only a D or U run sets a format, so a sixth argument on the other forms is refused.
  if (args.size() == 6 && !caller.Format) UsageError(ctx, UsageCommandLine);

  std::string name = a.substr(4);
  if (args.size() >= 4 && args[3] != ";") name += " " + args[3];
  // The cut comes before a leading "*" is dropped, so a starred name keeps at most 29 characters.
  name = name.substr(0, NameLength);
  if (name.starts_with('*')) name.erase(0, 1);
  caller.Name = name;

  caller.Local = true;
  caller.PortSpeed = caller.ConnectSpeed = LocalSpeed;
  caller.HasAnsi = opt.AnsiInLocal;
  caller.TimeLimit = 60;
  caller.LogonMinute = MinuteOfDayNow();
  return caller;
}

}  // namespace

// Letters assign fixed values instead of toggling, so case, order and repeats do not matter: "yY"
// equals "Y".
void ApplyOptions(Options& opt, std::string_view letters) {
  for (char c : UpperText(letters)) {
    switch (c) {
      case '2': opt.AnsiInLocal = false; break;
      case 'A': opt.NewsForced = true; break;
      case 'B': opt.TimeBankAllowed = false; break;
      case 'C': opt.NewsOnMeansNever = true; break;
      case 'D': opt.PrivacyNotices = false; break;
      case 'E': opt.LongBankRates = false; break;
      case 'F': opt.FidoTag = true; break;
      case 'G': opt.YmodemG = true; break;
      case 'H': opt.GoodbyeCommand = false; break;
      case 'I': opt.NetStatusPrivate = true; break;
      case 'L': opt.TaggedFiles = false; break;
      case 'M': opt.ZmodemMoreOption = false; break;
      case 'N': opt.NewFilesScan = false; break;
      case 'O': opt.LogEnabled = false; break;
      case 'P': opt.HostLogFormat = true; break;
      case 'Q': opt.QuietFatal = true; break;
      case 'R': opt.ReplyReferences = false; break;
      case 'S': opt.SlowHandshake = true; break;
      case 'U': opt.ReadMessageDirectory = false; break;
      case 'V': opt.NodelistCheck = false; break;
      case 'W': opt.JoinWelcome = false; break;
      case 'X': opt.ExpressDupScan = true; break;
      case 'Y': opt.HostColours = false; break;
      case 'Z': opt.DoorTagline = false; break;
      default: break;  // "." and unknown letters change nothing
    }
  }
}

Launch ReadCommandLine(Context& ctx, const std::vector<std::string>& args) {
  // The options are at least one character ("." changes nothing).
  if (args.size() < 2 || args.size() > 6 || args[0].empty()) UsageError(ctx, UsageCommandLine);
  Launch launch;
  ApplyOptions(launch.Opt, args[0]);
  launch.WorkDrive = args[1];
  launch.Caller = args.size() > 2 ? ReadLocalLogon(ctx, args, launch.Opt) : ReadDropFile(ctx);
  launch.Caller.Key = UpperText(launch.Caller.Name);
  return launch;
}

}  // namespace kavel
