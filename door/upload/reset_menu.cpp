/*
 * Lets the caller move the last-read pointers of all joined conferences in one go. ResetMenu reads
 * a key and leads, directly or through AskDisplace or UploadPointers, to ResetAll, which prints a
 * table and has ResetOne put each new pointer in the conference's NewLastRead. Nothing is final
 * until ResetAll calls CommitPointers after the last line, so every way of resetting must go
 * through it. A pointer file is checked by its first record before ResetFromFile applies the rest.
 */
#include "door/upload/reset_menu.h"

#include <string>

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/file_access.h"
#include "door/data/file_paths.h"
#include "door/data/joins.h"
#include "door/data/node_activity.h"
#include "door/external/program_runner.h"
#include "door/external/transfer_programs.h"
#include "door/records/pointer_file_record.h"
#include "door/records/qwk_format.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/help_files.h"
#include "door/terminal/line_input.h"
#include "door/terminal/output.h"
#include "door/terminal/prompts.h"
#include "door/upload/control_messages.h"
#include "door/upload/rep_receive.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// The furthest move accepted in either direction; 32766 and -32766 themselves still pass.
constexpr int32_t DisplaceLimit = 32766;
// A horizontal line in the DOS character set, repeated to underline the headings.
const std::string Rule = "\xC4";

std::string Padded(uint32_t value, size_t width) {
  return PadLeft(std::to_string(value), width);
}

// Adds the move in 32 bits so that it cannot wrap, then stops it at the bound it moves towards.
// With Low 50, High 120 and LastRead 100, a move of -80 gives 20 and ends at 50, while +30 gives
// 130 and ends at 120.
uint16_t Displaced(const Conference& conf, int32_t n) {
  // Kept within Low and High even for a pointer that stands outside them.
  int32_t p = static_cast<int32_t>(conf.LastRead) + n;
  if (n < 0 && p < conf.Low) p = conf.Low;
  if (n >= 0 && p > conf.High) p = conf.High;
  if (p < 0) p = 0;
  if (p > 65535) p = 65535;
  return static_cast<uint16_t>(p);
}

// One conference's line; sets NewLastRead unless the area is skipped.
void ResetOne(Context& ctx, Conference& conf, ResetMode mode, int32_t count, uint16_t uploaded) {
  const ColourTable& c = ctx.session.Colours;
  SendText(ctx, c.ColourText + Padded(conf.Number, 5) + "  " + conf.NetId + "/" + conf.Name);
  // A skipped area still gets its line in the table, but returns before any mode can touch its
  // pointer.
  if (conf.ScanMode == 0) {
    SendText(ctx, "  " + c.ColourValue + "Area skipped" + c.ColourReset + "\r\n");
    return;
  }
  // Low is the pointer value just before the first message, hence the added 1: with Low 100 the
  // table shows 101 as first, while ResetMode::First sets the pointer to 100 so that message 101
  // counts as unread.
  SendText(ctx, Padded(conf.Low + 1u, 7) + Padded(conf.High, 7));
  switch (mode) {
    case ResetMode::First: conf.NewLastRead = conf.Low; break;
    case ResetMode::Last: conf.NewLastRead = conf.High; break;
    case ResetMode::Displace: conf.NewLastRead = Displaced(conf, count); break;
    case ResetMode::Recover: conf.NewLastRead = conf.SavedLastRead; break;
    case ResetMode::Upload: conf.NewLastRead = uploaded; break;
  }
  // An uploaded pointer arrives here just as the file gave it, so the clamp has to come before the
  // value is shown; the last column is then the pointer that goes to the commit.
  ClampPointer(conf);
  SendText(ctx, Padded(conf.NewLastRead, 7) + c.ColourReset + "\r\n");
}

// Applies the records in file order, so a later record for the same conference replaces an earlier
// one. Conferences that are unknown or not joined are passed over without a message, and joined
// ones that have no record get no line and no new pointer here.
void ResetFromFile(Context& ctx, const DataFile& file) {
  std::vector<Conference>& entries = ctx.conferences.Entries;
  // back() below needs at least one entry.
  if (entries.empty()) return;
  const uint16_t lastNumber = entries.back().Number;
  const uint32_t records = file.RecordCount();
  // Starts at 1 because record 0 is the header that UploadPointers has already checked.
  for (uint32_t i = 1; i < records; ++i) {
    uint8_t raw[PointerRecordSize];
    if (file.ReadRecord(i, raw).Failed()) break;
    PointerRecord pointer;
    DecodePointerRecord(raw, pointer);
    Conference* conf = FindConference(ctx, pointer.Conference);
    if (conf && conf->State == Joined) ResetOne(ctx, *conf, ResetMode::Upload, 0, pointer.LastRead);
    // The record of the table's last conference ends the reading, whether or not it is joined. The
    // test stands after the reset so that this record is still applied; anything behind it in the
    // file is ignored.
    if (pointer.Conference == lastNumber) break;
  }
}

void AskDisplace(Context& ctx) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  const uint16_t offset = ctx.control.JoinOffset;
  // ENTER takes the caller's JoinOffset as a move backwards: an offset of 50 is offered as "-50",
  // none as "0".
  const std::string preset = offset == 0 ? "0" : "-" + std::to_string(offset);
  const std::string prompt = "Number of messages to displace?  [" + c.ColourKey + "ENTER" +
                             c.ColourPrompt + "] for " + c.ColourValue + preset +
                             s.Prompts.PromptSuffix;
  std::string answer;
  AskLineWithDefault(ctx, prompt, preset, answer);
  // An answer of "\xFF" is not taken as an entry: the type-ahead is emptied and the same question
  // asked until something else comes back.
  while (answer == "\xFF") {
    ctx.terminal.TypeAhead.clear();
    answer = "\r";
    AskLineWithDefault(ctx, prompt, preset, answer);
  }
  // Escape returns to the menu without a message; like the two refusals below, it leaves before
  // ResetAll, so no pointer changes.
  if (answer == "\x1b") return;
  int32_t n = 0;
  if (!ReadSignedNumber(answer, n)) {
    RedLine(ctx, "SORRY: Your entry is invalid", LineBreak::Before);
    return;
  }
  if (n < -DisplaceLimit || n > DisplaceLimit) {
    RedLine(ctx, "SORRY: " + answer + " is out of range", LineBreak::Before);
    return;
  }
  ResetAll(ctx, ResetMode::Displace, n);
}

// The pointer-file upload; false keeps the caller in the menu.
bool UploadPointers(Context& ctx) {
  const Session& s = ctx.session;
  const std::string name = ctx.config.BoardId + ".PTR";
  ProgramResult received = ReceiveFile(ctx, ".PTR");
  const std::string path = PacketFilePath(ctx, name);
  DataFile file;
  // The order matters: the file is opened only after the transfer reported success and the file is
  // there. On this branch nothing is open, so it returns without CloseData.
  if (received.ExitCode != 0 || !dos::FileExists(path) ||
      OpenData(ctx, file, PointerRecordSize, path, KindPath, OpenExisting).Failed()) {
    RedLine(ctx, "WARNING: " + name + " file upload failed", LineBreak::Before);
    if (!s.LocalSession)
      WriteLog(ctx, "Error [" + std::to_string(received.ExitCode) + "] executing " +
                        ProtocolTag(ctx.control.Protocol));
    LogProgramErrors(ctx, received);
    return false;
  }
  uint8_t raw[PointerRecordSize] = {};
  PointerRecord first;
  if (file.ReadRecord(0, raw).Ok()) DecodePointerRecord(raw, first);
  // A pointer file is recognised by a first record with NoConference in both fields; with any
  // other value there no pointer is touched.
  if (first.Conference == NoConference && first.LastRead == NoConference) {
    ResetAll(ctx, ResetMode::Upload, 0, &file);
  } else {
    RedLine(ctx, "Received invalid .PTR file", LineBreak::Before);
    WriteLog(ctx, "Invalid [" + name + "] file");
  }
  CloseData(ctx, file);
  // Also true for a file refused as invalid: only a failed transfer keeps the caller in the menu
  // to try again.
  return true;
}

}  // namespace

// Prints the heading, resets the conferences and commits once at the end. Only Displace uses
// `count` and only Upload uses `pointerFile`; an Upload without a file changes no conference but
// still commits.
void ResetAll(Context& ctx, ResetMode mode, int32_t count, const DataFile* pointerFile) {
  const ColourTable& c = ctx.session.Colours;
  SendText(ctx, c.ColourReset + "\r\n" + c.ColourBold + c.ColourYellow +
                    "  Num Net/Conference     First   High  LstRd" + "\r\n");
  std::string rule;
  for (int i = 0; i < 44; ++i) rule += Rule;
  SendText(ctx, c.ColourBold + c.ColourRed + rule + c.ColourReset + "\r\n");

  if (mode == ResetMode::Upload) {
    if (pointerFile) ResetFromFile(ctx, *pointerFile);
  } else {
    for (Conference& conf : ctx.conferences.Entries)
      if (conf.State == Joined) ResetOne(ctx, conf, mode, count, 0);
  }
  // After a recover the pointers it replaced become the saved ones, so a
  // second recover undoes the first.
  IoErrorFatal(ctx, CommitPointers(ctx, mode == ResetMode::Recover),
               DataFilePath(ctx, "", KindUserSettings));
}

void ResetMenu(Context& ctx) {
  const Session& s = ctx.session;
  const ColourTable& c = s.Colours;
  WriteLog(ctx, "R)eset");
  SetNodeActivity(ctx, "RESET");
  // A caller who has already stacked the next commands is spared the introduction.
  if (!HasStackedInput(ctx)) {
    std::string rule;
    for (int i = 0; i < 14; ++i) rule += Rule;
    SendText(ctx, c.ColourReset + "\r\n" + c.ColourBold + c.ColourYellow + "Reset pointers" +
                      "\r\n" + c.ColourBold + c.ColourRed + rule + "\r\n");
    const std::string end = c.ColourReset + "\r\n";
    SendText(ctx, c.ColourText +
                      "This function allows you to reset your last read pointers in all joined" +
                      end);
    SendText(ctx, c.ColourText +
                      "conferences. You may restore the pointers from your last session by" + end);
    SendText(ctx, c.ColourText + "uploading a " + c.ColourValue + ctx.config.BoardId + ".PTR" +
                      c.ColourText + " " + "file." + end);
  }
  while (true) {
    const std::string answer = AskLine(ctx, s.Prompts.ResetPrompt, "");
    // An empty answer becomes '\0', which falls to the default case and brings the prompt up
    // again.
    const char key = answer.empty() ? '\0' : answer[0];
    switch (key) {
      case '\x1b':
      case 'M':
        return;
      case '?':
      case 'H':
        ShowHelp(ctx, "$reset", false);
        break;
      case 'F': ResetAll(ctx, ResetMode::First); break;
      case 'L': ResetAll(ctx, ResetMode::Last); break;
      case 'R': ResetAll(ctx, ResetMode::Recover); break;
      case 'D': AskDisplace(ctx); break;
      case 'U':
        // A received file ends the menu; the other resets return to the prompt, so several can be
        // made in a row.
        if (UploadPointers(ctx)) return;
        break;
      default:
        break;
    }
  }
}

}  // namespace kavel
