/*
 * Builds one packet in the work directory, from clearing it out to writing the pointer file. The
 * format's writer does what differs between formats, while Builder is the listener that draws the
 * screen table, writes the log and fills in the PacketBuild handed back. The selection gets both
 * and runs first; then the message part is closed, and only then are the surrounding files added.
 * The order matters, since the closing log line uses totals set earlier. The question about a
 * repeated download stands apart from the build.
 */
#include "door/download/packet_builder.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/data/work_dir.h"
#include "door/download/bulletin_scan.h"
#include "door/download/display_files.h"
#include "door/download/mail_scan.h"
#include "door/download/message_selection.h"
#include "door/download/net_status.h"
#include "door/download/new_files_scan.h"
#include "door/download/packet_format.h"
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

// GT_TAG.LST goes with the packet.
bool TaggedFilesCheck(Context& ctx) {
  char protocol = ctx.control.Protocol;
  // Tagged files are only offered with these four protocol letters; with any other, the list is
  // not even looked for.
  if (std::string_view("ZBGH").find(protocol) == std::string_view::npos) return false;
  if (!ctx.session.Opt.TaggedFiles) return false;
  std::vector<dos::DirEntry> found;
  (void)dos::FindFiles(JoinDosPath(ctx.session.HostDir, "GT_TAG.LST"), found);  // none found on an error
  // A list of zero length counts as no list.
  if (found.empty() || found.front().Size == 0) return false;
  SendText(ctx, "\r\n" + ctx.session.Colours.ColourText +
                    "The files you tagged will be appended to this packet\r\n");
  return true;
}

// Half of the free space, in K, is the most the messages may take, and the caller's own maximum
// can lower it further. With 10240 K free the screen says 5120, but a MaxPacketK of 2000 makes the
// returned limit 2000. The cap at INT32_MAX keeps the narrowing casts from losing bits on large
// disks.
uint32_t SpaceLimit(Context& ctx) {
  const DownloadState& d = ctx.download;
  uint64_t free = d.FreeDiskBytes ? d.FreeDiskBytes() : dos::FreeDiskSpace(ctx.session.WorkDir);
  uint64_t allowed = std::min<uint64_t>(free / 1024 / 2, INT32_MAX);
  SendText(ctx, "\r\n" + ctx.session.Colours.ColourText + "Disk space allocated for messages file: " +
                    NumberText(static_cast<uint32_t>(allowed)) + " K Bytes\r\n");
  return static_cast<uint32_t>(std::min<uint64_t>(allowed, ctx.control.MaxPacketK));
}

// The build's screen table and log lines, whatever the format.
class Builder final : public SelectionListener {
 public:
  explicit Builder(Context& ctx) : ctx_(ctx) {}

  PacketBuild Run();

 private:
  void ConferenceStarts(const Conference& conf) override;
  void HeadersRead() override { SpinProgressByTime(ctx_); }
  void ConferenceEnds(const Conference& conf, const ConferenceTally& tally) override;
  void ShowTotals(const SelectionResult& selection);
  void AddExtraFiles(PacketWriter& writer);

  Context& ctx_;
  PacketBuild build_;
  bool headShown_ = false;
  bool logHeadShown_ = false;
  bool lineOpen_ = false;  // the last line ended in "\r"
};

// Leaves the row unfinished on screen; ConferenceEnds completes it or returns the cursor to its
// start. The table head waits for the first conference, so a selection without any shows no empty
// table.
void Builder::ConferenceStarts(const Conference& conf) {
  const ColourTable& c = ctx_.session.Colours;
  if (!headShown_) {
    SendText(ctx_, " \r\n" + c.ColourText + std::string(TableHead) + "\r\n" + RepeatChar(53, '\xC4') +
                       "\r\n");
    headShown_ = true;
  }
  SendText(ctx_, c.ColourValue + PadLeft(NumberText(conf.Number), 5) + "  " + conf.NetId + "/" +
                     conf.Name + "  " + std::string(ScanModeText(conf.ScanMode)) + "  ");
  lineOpen_ = true;
}

// Conferences with messages get a screen row and a log line. One scanned without result is left to
// be overwritten by the next row, and one with scan mode 0 is reported as skipped.
void Builder::ConferenceEnds(const Conference& conf, const ConferenceTally& tally) {
  if (tally.Taken > 0) {
    SendText(ctx_, PadLeft(NumberText(tally.Remaining), 6) + PadLeft(NumberText(tally.Personal), 9) +
                       PadLeft(NumberText(tally.Taken), 8) + "\r\n");
    // The log heading waits for the first conference that gave messages, so an empty build leaves
    // no heading in the log.
    if (!logHeadShown_) {
      WriteLog(ctx_, "Net/Description    Pers Total");
      logHeadShown_ = true;
    }
    WriteLog(ctx_, " " + conf.NetId + "/" + conf.Name + PadLeft(NumberText(tally.Personal), 6) +
                       PadLeft(NumberText(tally.Taken), 6));
    lineOpen_ = false;
  } else if (conf.ScanMode != 0) {
    SendText(ctx_, "\r");
  } else {
    SendText(ctx_, "Area skipped\r\n");
    lineOpen_ = false;
  }
}

void Builder::ShowTotals(const SelectionResult& selection) {
  const ColourTable& c = ctx_.session.Colours;
  // Wipes the row of a last conference that had nothing, which would otherwise stay on screen in
  // front of the totals.
  if (lineOpen_) SendText(ctx_, std::string(ClearLine));
  if (selection.Full) {
    const uint16_t left = selection.ConferencesLeft;
    SendText(ctx_, "\r\n" + c.ColourText + "Maximum packet size reached\r\n" + NumberText(left) + " " +
                       Plural(left, "conference") + " left to process\r\n");
  }
  const uint32_t total = selection.Counts.Messages;
  const uint32_t personal = selection.Counts.Personal;
  if (total > 0) {
    // Both numbers are padded to the width of the total, so they line up: with 120 in all, 7
    // personal messages print as "  7".
    size_t width = NumberText(total).size();
    SendText(ctx_, "\r\n" + c.ColourText + "    Personal: " + c.ColourValue + PadLeft(NumberText(personal), width) +
                       c.ColourText + " " + Plural(personal, "message") + "\r\n" + "Total bagged: " +
                       c.ColourValue + PadLeft(NumberText(total), width) + c.ColourText + " " +
                       Plural(total, "message") + "\r\n");
  }
}

// Needs Messages and Personal already set in build_, because the log line prints them.
void Builder::AddExtraFiles(PacketWriter& writer) {
  const ColourTable& c = ctx_.session.Colours;
  const DisplayFiles files = writer.AddControlFiles();
  SendText(ctx_, "\r\n" + c.ColourText + "Welcome file" + std::string(DisplayFileResultText(files.Welcome)) +
                     "\r\n" + "News file" + std::string(DisplayFileResultText(files.News)) + "\r\n" +
                     "Goodbye file" + std::string(DisplayFileResultText(files.Goodbye)) + "\r\n");

  // "SKP" in the log means that the scan did not run, whereas "  0" means that it ran and reported
  // no entries.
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

  WriteLog(ctx_, "Packet Totals" + PadLeft(NumberText(build_.Personal), 10) + PadLeft(NumberText(build_.Messages), 6) +
                     "  Files " + newFiles + "   Bulletins " + bulletins + "   " + ArchiverTag(ctx_.control.Archiver));
  // Comes after both scans, so the pointer file is the last one added to the packet.
  writer.AddPointerFile();
}

PacketBuild Builder::Run() {
  CleanWorkDir(ctx_);
  build_.TaggedFiles = TaggedFilesCheck(ctx_);
  const uint32_t limitK = SpaceLimit(ctx_);
  const std::unique_ptr<PacketWriter> writer = NewPacketWriter(ctx_);
  // Numbers this build one past the packets already built in the call: with two built, the writer
  // is asked for the name of the third. The counter itself is not changed here.
  build_.ArchiveName = writer->ArchiveName(static_cast<uint16_t>(ctx_.download.PacketsBuilt + 1));
  build_.FormatName = writer->FormatName();

  const SelectionResult selection = SelectIntoPacket(ctx_, limitK, *writer, *this);
  const ColourTable& c = ctx_.session.Colours;
  // The writer gives up its packet first, and then the work directory is cleared, so no half-built
  // files stay behind for a later step to pick up.
  if (selection.End == SelectionEnd::Aborted) {
    writer->Abandon();
    CleanWorkDir(ctx_);
    SendText(ctx_, "\r\n\r\n" + c.ColourBold + c.ColourRed + "Download procedure aborted by user\r\n");
    build_.Result = BuildResult::Aborted;
    return build_;
  }
  build_.Full = selection.Full;
  build_.ConferencesLeft = selection.ConferencesLeft;

  ShowTotals(selection);
  const uint32_t total = selection.Counts.Messages;
  // Has to come before EndMessages, while the message part can still be added to. An empty packet
  // gets net status only if the caller asked for empty packets; tagged files alone do not bring it
  // in.
  if (NetStatusConfigured(ctx_) && (total > 0 || ctx_.control.ZeroPacket)) {
    SendText(ctx_, c.ColourText + "Net Status added\r\n");
    writer->NetStatus();
  }
  writer->EndMessages();
  build_.Messages = total;
  build_.Personal = selection.Counts.Personal;

  if (total == 0) {
    SendText(ctx_, "\r\n" + c.ColourBold + c.ColourRed +
                       "SORRY: No new messages are available for downloading at this time.\r\n");
    // Without messages the build still goes on if the caller wants empty packets or has tagged
    // files to send. Otherwise it stops here, before any of the surrounding files are made.
    if (!ctx_.control.ZeroPacket && !build_.TaggedFiles) {
      build_.Result = BuildResult::NothingToSend;
      return build_;
    }
    SendText(ctx_, c.ColourText + "       However, at your request, a dummy " + build_.FormatName +
                       " packet is being sent.\r\n");
  }

  AddExtraFiles(*writer);
  // Result was never touched on this path, so it still has its initial value, Ready.
  return build_;
}

}  // namespace

RepeatChoice AskRepeatDownload(Context& ctx) {
  const Session& s = ctx.session;
  while (true) {
    char key = 0;
    SendText(ctx, "\r\n");
    // A false return with Escape in key leaves for the menu; any other false return repeats the
    // question. Of the three valid keys, M is the one that falls through to the last return.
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
