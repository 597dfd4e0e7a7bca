/*
 * Decides for each of three board files whether it goes into the packet, copies it if so and
 * reports which outcome applied. Welcome and goodbye follow a plain caller setting, while news has
 * rules of its own.
 */
#include "door/download/display_files.h"

#include <string>

#include "door/core/context.h"
#include "door/data/file_access.h"
#include "door/download/messages_dat.h"
#include "door/terminal/help_files.h"
#include "platform/dos.h"

namespace kavel {

namespace {

bool NewsWanted(const Context& ctx, const std::string& newsFile) {
  const Options& opt = ctx.session.Opt;
  if (opt.NewsForced) return true;
  // Any mode but 0 sends the news regardless of its date, unless NewsOnMeansNever turns that into
  // a refusal.
  if (ctx.control.NewsMode != 0) return !opt.NewsOnMeansNever;
  // "When updated": packed stamps order as the times they stand for.
  return dos::PackStamp(dos::FileTime(newsFile)) > ctx.control.LastDownload;
}

DisplayFileResult AddOne(Context& ctx, const std::string& source, bool wanted,
                         std::string_view name) {
  // Tested ahead of wanted, so a missing file is NotFound even when the caller does not want it.
  if (source.empty() || !dos::FileExists(source)) return DisplayFileResult::NotFound;
  if (!wanted) return DisplayFileResult::Skipped;
  TextFile destination;
  CopyDisplayFile(ctx, source, destination, true, PacketFilePath(ctx, name));
  return DisplayFileResult::Added;
}

}  // namespace

DisplayFiles AddDisplayFiles(Context& ctx) {
  const Session& s = ctx.session;
  DisplayFiles files;
  files.Welcome = AddOne(ctx, s.WelcomeFile, ctx.control.SendWelcome, "WELCOME");
  // The existence test comes first so that NewsWanted compares the time of a real file.
  bool news = !s.NewsFile.empty() && dos::FileExists(s.NewsFile) && NewsWanted(ctx, s.NewsFile);
  files.News = AddOne(ctx, s.NewsFile, news, "NEWS");
  files.Goodbye = AddOne(ctx, s.GoodbyeFile, ctx.control.SendGoodbye, "GOODBYE");
  return files;
}

std::string_view DisplayFileResultText(DisplayFileResult result) {
  switch (result) {
    case DisplayFileResult::Added: return " added";
    case DisplayFileResult::Skipped: return " skipped";
    case DisplayFileResult::NotFound: break;
  }
  return " not found";
}

}  // namespace kavel
