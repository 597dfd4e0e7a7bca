/*
 * Turns the configuration and request files of a reply packet into joins, drops and tagged files.
 * ApplyOfflineConfig reduces either configuration format to one list of KeptArea and hands it to
 * ApplyAreaList, which finds the conferences through BlueWaveAreas and changes the subscriptions.
 * AnswerFileRequests does not depend on them and passes each accepted name on as a control
 * message. A file that is found is deleted before its contents are judged, and a damaged one
 * changes nothing but is told to the caller and the log.
 */
#include "door/upload/bluewave_config.h"

#include "door/core/context.h"
#include "door/core/door_output.h"
#include "door/data/file_paths.h"
#include "door/data/joins.h"
#include "door/records/bluewave_olc.h"
#include "door/records/bluewave_records.h"
#include "door/records/file_database_record.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "door/upload/bluewave_areas.h"
#include "door/upload/control_messages.h"
#include "door/upload/packet_members.h"
#include "door/upload/todoor_ext.h"
#include "platform/dos.h"

namespace kavel {

namespace {

// Text and binary configurations of a few hundred areas.
constexpr uint64_t LongestConfigFile = 1024 * 1024;

uint8_t ScanModeOf(OlcScan scan) {
  switch (scan) {
    case OlcScan::PersonalOnly: return 1;
    case OlcScan::PersonalAndAll: return 2;
    case OlcScan::All: break;
  }
  // All, and a value outside the enumeration, scan everything.
  return 3;
}

void Warn(Context& ctx, const std::string& shown, const std::string& logged) {
  RedLine(ctx, "WARNING: " + shown);
  WriteLog(ctx, logged);
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace

// Every tag is looked up before a subscription is touched, so the list can still be turned down as
// a whole. Drops come next, then the joins with their scan modes.
void ApplyAreaList(Context& ctx, const std::vector<KeptArea>& kept) {
  const BlueWaveAreas areas(ctx);
  std::vector<std::pair<Conference*, uint8_t>> listed;
  for (const KeptArea& k : kept) {
    if (Conference* conf = areas.Find(k.Tag)) {
      listed.emplace_back(conf, k.ScanMode);
      continue;
    }
    RedLine(ctx, "SORRY: Area [" + k.Tag + "] of your offline configuration does not exist");
    WriteLog(ctx, "Offline configuration: no area [" + k.Tag + "]");
  }
  // Only a list that names areas, none of them found, stops here. An empty list goes on and leaves
  // every joined conference.
  if (listed.empty() && !kept.empty()) {
    Warn(ctx, "Your offline configuration names none of this board's areas -- your conferences are left as they were",
         "Offline configuration names no area of this board: not applied");
    return;
  }
  for (Conference& conf : ctx.conferences.Entries) {
    if (conf.State != Joined) continue;
    bool keep = false;
    for (const auto& [c, mode] : listed) keep = keep || c == &conf;
    if (!keep) UnjoinConference(ctx, conf);
  }
  // A conference listed twice is subscribed twice, with the later scan mode last.
  for (const auto& [conf, mode] : listed) SubscribeConference(ctx, *conf, mode);
}

// The result tells that a configuration file was there, not that it was applied: a damaged one, or
// one without area changes, gives true as well.
bool ApplyOfflineConfig(Context& ctx) {
  const std::string olcName = ctx.config.BoardId + ".OLC";
  const std::string pdqName = ctx.config.BoardId + ".PDQ";
  const PacketMember olc = ReadPacketMember(ctx, olcName, LongestConfigFile);
  const bool hasOlc = olc.Problem != MemberProblem::Missing;
  // An OLC that is there but cannot be read still counts as present, so the PDQ does not take its
  // place. The empty member used then says nothing about a PDQ, which is why hasPdq tests hasOlc
  // first.
  const PacketMember pdq = hasOlc ? PacketMember{} : ReadPacketMember(ctx, pdqName, LongestConfigFile);
  const bool hasPdq = !hasOlc && pdq.Problem != MemberProblem::Missing;
  if (!hasOlc && !hasPdq) return false;
  const std::string& name = hasOlc ? olcName : pdqName;
  const PacketMember& member = hasOlc ? olc : pdq;
  // Either goes once read: a later upload of the call must not apply it again.
  (void)dos::DeleteFile(PacketFilePath(ctx, olcName));  // the work directory is emptied at log-off too
  (void)dos::DeleteFile(PacketFilePath(ctx, pdqName));

  if (member.Problem != MemberProblem::None) {
    Warn(ctx, name + " " + MemberProblemText(member.Problem) + " -- your conferences are left as they were",
         "Offline configuration [" + name + "] " + MemberProblemText(member.Problem) + ": not applied");
    return true;
  }
  std::vector<KeptArea> kept;
  bool changes = false;
  if (hasOlc) {
    const OfflineConfig config = ParseOfflineConfig(member.Bytes);
    // A file that does not say whether areas changed is taken as unchanged.
    changes = config.AreaChanges.value_or(false);
    for (const OlcArea& a : config.Areas) kept.push_back(KeptArea{a.EchoTag, ScanModeOf(a.Scan)});
  } else {
    PdqFile file = ReadPdqFile(member.Bytes);
    if (file.Problem != PacketFileProblem::None) {
      Warn(ctx, name + " is damaged -- your conferences are left as they were",
           "Offline configuration [" + name + "] is damaged: not applied");
      return true;
    }
    changes = (file.Header.Flags & PdqAreaChanges) != 0;
    // Tags from a PDQ get scan mode 3 (ALL). Blank ones are passed over, or each would be reported
    // as an area that does not exist.
    for (const std::string& tag : file.EchoTags)
      if (!TrimRight(tag).empty()) kept.push_back(KeptArea{tag, 3});
  }
  // The list must not be applied without the change mark, since ApplyAreaList drops every joined
  // conference that is not in it.
  if (!changes) {
    WriteLog(ctx, "Offline configuration [" + name + "] without area changes");
    return true;
  }
  WriteLog(ctx, "Offline configuration [" + name + "]: " + NumberText(static_cast<int64_t>(kept.size())) + " areas kept");
  ApplyAreaList(ctx, kept);
  return true;
}

void AnswerFileRequests(Context& ctx) {
  const std::string name = ctx.config.BoardId + ".REQ";
  const PacketMember member = ReadPacketMember(ctx, name, LongestConfigFile);
  if (member.Problem == MemberProblem::Missing) return;
  (void)dos::DeleteFile(PacketFilePath(ctx, name));  // the work directory is emptied at log-off too
  if (member.Problem != MemberProblem::None) {
    Warn(ctx, name + " " + MemberProblemText(member.Problem) + " -- no files requested",
         "File requests [" + name + "] " + MemberProblemText(member.Problem));
    return;
  }
  PacketFileProblem problem = PacketFileProblem::None;
  const std::vector<std::string> names = ReadReqFile(member.Bytes, problem);
  if (problem != PacketFileProblem::None) {
    Warn(ctx, name + " is damaged -- no files requested", "File requests [" + name + "] damaged: none served");
    return;
  }
  size_t asked = 0;
  for (const std::string& given : names) {
    const std::string file = UpperText(TrimLeft(TrimRight(given)));
    if (file.empty()) continue;
    std::string why;
    DatabaseRecord record;
    // Each name that is not blank counts, whether it is then served or refused, so with a limit of
    // 10 the eleventh is turned down even if the first ten were. The first test that fails gives
    // the reason, and the database is searched only for names that pass the others.
    if (++asked > BlueWaveFileRequestLimit)
      why = "no more than " + NumberText(static_cast<int64_t>(BlueWaveFileRequestLimit)) + " files a packet";
    else if (!ctx.session.Opt.TaggedFiles)
      why = "the Sysop has not authorised BBS file downloads";
    else if (HasWildcard(file))
      why = "wildcards are not served";
    else if (!FindFileInDatabase(ctx, file, false, record))
      why = "it is not in the board's files database";
    if (!why.empty()) {
      RedLine(ctx, "SORRY: File request [" + file + "] not served: " + why);
      WriteLog(ctx, "File request [" + file + "] not served: " + why);
      continue;
    }
    FileRequest(ctx, "DL:" + file);
    WriteLog(ctx, "File request [" + file + "] to the tagged file list");
  }
}

}  // namespace kavel
