#include "door/download/packet_builder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/conference_table.h"
#include "door/data/message_text.h"
#include "door/data/work_dir.h"
#include "door/download/bulletin_scan.h"
#include "door/download/control_dat.h"
#include "door/download/display_files.h"
#include "door/download/door_id.h"
#include "door/download/mail_scan.h"
#include "door/download/messages_dat.h"
#include "door/download/net_status.h"
#include "door/download/new_files_scan.h"
#include "door/download/pointer_file.h"
#include "door/download/toreader_ext.h"
#include "door/external/transfer_programs.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"
#include "platform/dos.h"

namespace kavel {

namespace {

constexpr std::string_view TableHead = "  Num Net/Conference    Flags Remain Personal  Bagged";
constexpr std::string_view ClearLine = "\x1b[80D\x1b[K";

std::string Plural(uint32_t n, std::string_view word) {
  return std::string(word) + (n == 1 ? "" : "s");
}

// Closes the packet's files when a fatal error unwinds the build.
struct PacketCloser {
  Context& ctx;
  QwkPacket& packet;
  ~PacketCloser() { ClosePacketFiles(ctx, packet); }
};

void TaggedFilesCheck(Context& ctx) {
  DownloadState& d = ctx.download;
  d.TaggedFiles = false;
  char protocol = ctx.control.Protocol;
  if (std::string_view("ZBGH").find(protocol) == std::string_view::npos) return;
  if (!ctx.session.Opt.TaggedFiles) return;
  std::vector<dos::DirEntry> found;
  (void)dos::FindFiles(JoinDosPath(ctx.session.HostDir, "GT_TAG.LST"), found);  // none found on an error
  if (found.empty() || found.front().Size == 0) return;
  SendText(ctx, "\r\n" + ctx.session.Colours.ColourText +
                    "The files you tagged will be appended to this packet\r\n");
  d.TaggedFiles = true;
}

uint32_t SpaceLimit(Context& ctx) {
  const DownloadState& d = ctx.download;
  uint64_t free = d.FreeDiskBytes ? d.FreeDiskBytes() : dos::FreeDiskSpace(ctx.session.WorkDir);
  uint64_t allowed = std::min<uint64_t>(free / 1024 / 2, INT32_MAX);
  SendText(ctx, "\r\n" + ctx.session.Colours.ColourText + "Disk space allocated for messages file: " +
                    NumberText(static_cast<uint32_t>(allowed)) + " K Bytes\r\n");
  return static_cast<uint32_t>(std::min<uint64_t>(allowed, ctx.control.MaxPacketK));
}

struct Pointers {
  uint16_t LastRead, NewLastRead;
};

class Builder {
 public:
  explicit Builder(Context& ctx) : ctx_(ctx), closer_{ctx, packet_} {}

  PacketBuild Run();

 private:
  bool Full();
  // False when the caller stopped the download.
  bool ScanConference(Conference& conf);
  void Abort();
  void ShowTotals();
  void AddExtraFiles();

  Context& ctx_;
  QwkPacket packet_;
  PacketCloser closer_;
  PacketBuild build_;
  uint32_t limitK_ = 0;
  uint16_t left_ = 0;
  bool headShown_ = false;
  bool logHeadShown_ = false;
  bool lineOpen_ = false;  // the last line ended in "\r"
  std::vector<Pointers> before_;
  std::vector<std::string> lines_;
};

bool Builder::Full() {
  bool full = PacketKBytes(packet_) >= limitK_ || packet_.MessageCount >= ctx_.control.MaxPerPacket;
  if (full) build_.Full = true;
  return full;
}

void Builder::Abort() {
  ClosePacketFiles(ctx_, packet_);
  CleanWorkDir(ctx_);
  // Nothing of this build may reach a later commit.
  auto& entries = ctx_.conferences.Entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].LastRead = before_[i].LastRead;
    entries[i].NewLastRead = before_[i].NewLastRead;
  }
  SetCurrentConference(ctx_, nullptr);
  SendText(ctx_, "\r\n\r\n" + ctx_.session.Colours.ColourBold + ctx_.session.Colours.ColourRed +
                     "Download procedure aborted by user\r\n");
}

bool Builder::ScanConference(Conference& conf) {
  const ColourTable& c = ctx_.session.Colours;
  if (!headShown_) {
    SendText(ctx_, " \r\n" + c.ColourText + std::string(TableHead) + "\r\n" + RepeatChar(53, '\xC4') +
                       "\r\n");
    headShown_ = true;
  }
  SendText(ctx_, c.ColourValue + PadLeft(NumberText(conf.Number), 5) + "  " + conf.NetId + "/" +
                     conf.Name + "  " + std::string(ScanModeText(conf.ScanMode)) + "  ");
  lineOpen_ = true;

  if (conf.LastRead < conf.Low) conf.LastRead = conf.Low;
  HeaderScan scan(ctx_, conf);
  scan.Start(conf.LastRead);
  BeginQwkConference(ctx_, packet_, conf);
  MessageTextReader reader;
  uint16_t lastHeader = conf.LastRead;
  uint32_t headers = 0;
  MessageHeader h;
  while (packet_.ConferenceMessages < ctx_.control.MaxPerConference && !Full() && conf.ScanMode != 0 &&
         scan.Next(h)) {
    if (ScanAbortKey(ctx_)) {
      CloseMessageText(ctx_, reader);
      scan.Close();
      Abort();
      return false;
    }
    if (SelectMessage(ctx_, conf, h)) {
      const TextState text = ReadSettledText(ctx_, reader, conf, scan.File(), scan.Number(), lines_);
      uint8_t status = h.Status;
      if (ToCallerByName(ctx_, h)) status |= StatusReceived;
      if (ctx_.board.IsSysop) status |= StatusSysopRead;
      if (status != h.Status) {
        h.Status = status;
        scan.RewriteStatus(status);
      }
      if (text == TextState::Whole)
        WriteQwkMessage(ctx_, packet_, h, lines_);
      else
        WriteCorruptedMessage(ctx_, packet_, h, reader);
    }
    lastHeader = scan.Number();
    if (++headers % 5 == 0) SpinProgressByTime(ctx_);
  }
  const uint16_t last = std::max(scan.Last(), conf.High);
  CloseMessageText(ctx_, reader);
  scan.Close();
  const uint32_t taken = packet_.ConferenceMessages;
  const uint32_t personal = packet_.ConferencePersonal;
  EndQwkConference(ctx_, packet_);
  if (conf.ScanMode != 0) conf.NewLastRead = lastHeader;

  if (taken > 0) {
    SendText(ctx_, PadLeft(NumberText(last - lastHeader), 6) + PadLeft(NumberText(personal), 9) +
                       PadLeft(NumberText(taken), 8) + "\r\n");
    if (!logHeadShown_) {
      WriteLog(ctx_, "Net/Description    Pers Total");
      logHeadShown_ = true;
    }
    WriteLog(ctx_, " " + conf.NetId + "/" + conf.Name + PadLeft(NumberText(personal), 6) +
                       PadLeft(NumberText(taken), 6));
    lineOpen_ = false;
  } else if (conf.ScanMode != 0) {
    SendText(ctx_, "\r");
  } else {
    SendText(ctx_, "Area skipped\r\n");
    lineOpen_ = false;
  }
  return true;
}

void Builder::ShowTotals() {
  const ColourTable& c = ctx_.session.Colours;
  if (lineOpen_) SendText(ctx_, std::string(ClearLine));
  if (build_.Full) {
    SendText(ctx_, "\r\n" + c.ColourText + "Maximum packet size reached\r\n" + NumberText(left_) + " " +
                       Plural(left_, "conference") + " left to process\r\n");
  }
  const uint32_t total = packet_.MessageCount;
  if (total > 0) {
    size_t width = NumberText(total).size();
    SendText(ctx_, "\r\n" + c.ColourText + "    Personal: " + c.ColourValue +
                       PadLeft(NumberText(packet_.PersonalCount), width) + c.ColourText + " " +
                       Plural(packet_.PersonalCount, "message") + "\r\n" + "Total bagged: " +
                       c.ColourValue + PadLeft(NumberText(total), width) + c.ColourText + " " +
                       Plural(total, "message") + "\r\n");
  }
}

void Builder::AddExtraFiles() {
  const ColourTable& c = ctx_.session.Colours;
  WriteDoorId(ctx_);
  DisplayFiles files = AddDisplayFiles(ctx_);
  WriteControlDat(ctx_, packet_.MessageCount, files);
  if (ctx_.config.Qwke) WriteToReaderExt(ctx_);
  SendText(ctx_, "\r\n" + c.ColourText + "Welcome file" + std::string(DisplayFileResultText(files.Welcome)) +
                     "\r\n" + "News file" + std::string(DisplayFileResultText(files.News)) + "\r\n" +
                     "Goodbye file" + std::string(DisplayFileResultText(files.Goodbye)) + "\r\n");

  std::string newFiles = "SKP";
  if (ctx_.control.ListNewFiles && ctx_.session.Opt.NewFilesScan)
    newFiles = PadLeft(NumberText(NewFilesScan(ctx_)), 3);
  else
    SendText(ctx_, c.ColourText + "New files scan skipped\r\n");
  std::string bulletins = "SKP";
  if (ctx_.control.NewBulletins && ctx_.board.BulletinScan)
    bulletins = PadLeft(NumberText(NewBulletinScan(ctx_)), 3);
  else
    SendText(ctx_, c.ColourText + "New bulletin scan skipped\r\n");

  WriteLog(ctx_, "Packet Totals" + PadLeft(NumberText(packet_.PersonalCount), 10) +
                     PadLeft(NumberText(packet_.MessageCount), 6) + "  Files " + newFiles + "   Bulletins " +
                     bulletins + "   " + ArchiverTag(ctx_.control.Archiver));
}

PacketBuild Builder::Run() {
  DownloadState& d = ctx_.download;
  d.BuildNeeded = true;
  d.PacketMessages = 0;
  CleanWorkDir(ctx_);

  TaggedFilesCheck(ctx_);
  limitK_ = SpaceLimit(ctx_);
  CreateMessagesDat(ctx_, packet_);

  auto& entries = ctx_.conferences.Entries;
  before_.clear();
  uint16_t joined = 0;
  for (const Conference& conf : entries) {
    before_.push_back({conf.LastRead, conf.NewLastRead});
    if (conf.State == Joined) ++joined;
  }
  left_ = static_cast<uint16_t>(joined + 1);

  for (Conference& conf : entries) {
    SetCurrentConference(ctx_, &conf);
    conf.NewLastRead = conf.LastRead;
    if (Full()) continue;
    if (conf.State != Joined) continue;
    --left_;
    if (conf.LastRead >= conf.High) continue;
    if (!ScanConference(conf)) {
      build_.Result = BuildResult::Aborted;
      return build_;
    }
  }
  SetCurrentConference(ctx_, nullptr);
  build_.ConferencesLeft = build_.Full ? left_ : 0;

  ShowTotals();
  const uint32_t total = packet_.MessageCount;
  const ColourTable& c = ctx_.session.Colours;
  if (NetStatusConfigured(ctx_) && (total > 0 || ctx_.control.ZeroPacket)) {
    SendText(ctx_, c.ColourText + "Net Status added\r\n");
    AddNetStatus(ctx_, packet_);
  }
  CloseMessagesDat(ctx_, packet_);
  d.PacketMessages = total;
  build_.Messages = total;
  build_.Personal = packet_.PersonalCount;

  if (total == 0) {
    SendText(ctx_, "\r\n" + c.ColourBold + c.ColourRed +
                       "SORRY: No new messages are available for downloading at this time.\r\n");
    if (!ctx_.control.ZeroPacket && !d.TaggedFiles) {
      build_.Result = BuildResult::NothingToSend;
      return build_;
    }
    SendText(ctx_, c.ColourText + "       However, at your request, a dummy QWK packet is being sent.\r\n");
  }

  AddExtraFiles();
  WritePointerFile(ctx_);
  return build_;
}

}  // namespace

RepeatChoice AskRepeatDownload(Context& ctx) {
  const Session& s = ctx.session;
  while (true) {
    char key = 0;
    SendText(ctx, "\r\n");
    if (!AskChoice(ctx, s.Prompts.RepeatDownloadPrompt, "", "SNM", key)) {
      if (key == '\x1b') return RepeatChoice::Menu;
      continue;  // back from the sysop's shell: ask again
    }
    if (key == 'S') return RepeatChoice::Same;
    if (key == 'N') return RepeatChoice::New;
    return RepeatChoice::Menu;
  }
}

PacketBuild BuildPacket(Context& ctx) {
  Builder builder(ctx);
  return builder.Run();
}

}  // namespace kavel
