// Feeds arbitrary reply files to the reply reader on a small board with a
// public, a netmail and the sysop's conference, without start-up or any
// program run, so it runs fast. The input follows a valid packet-name
// block, so the fuzzer works on the replies themselves. Any fatal error,
// and any damage to a message base, is a finding.
#include <cstdint>
#include <string>

#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/message_base.h"
#include "door/upload/reply_reader.h"
#include "fixtures/context/door_context.h"
#include "fuzz/support/fuzz_support.h"

namespace {

using namespace kavel;

fixture::Board MakeBoard() {
  fixture::Board b(fuzz::DriveC());
  b.AddUser("John Doe");
  b.AddUser("Ann Lee");
  auto& general = b.AddConference(1, "General");
  general.AddMessage("Ann Lee", "John Doe", "Hi").Lines = {"Hello", ".ORIGIN: 123/456 Far"};
  auto& netmail = b.AddConference(2, "Netmail");
  netmail.Netmail = true;
  netmail.NetId = "FN";
  b.AddConference(9, "Sysop");
  b.Nodelist.push_back({123, 456, "Far BBS", "Far", "Ann Lee", ""});
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputRun run;
  static const fixture::Board board = MakeBoard();
  fuzz::WriteFreshBoard(board);

  fuzz::DoorRun owned = fuzz::QuietDoorContext();
  Context& ctx = *owned;
  fixture::PointAtBoard(ctx, board, [](std::string_view) {});
  Session& s = ctx.session;
  s.WorkDir = "D:\\WORK";
  s.Opt.LogEnabled = false;
  s.CallerName = "John Doe";
  s.CallerKey = s.CallerToName = "JOHN DOE";
  ctx.config.BoardId = "TESTBBS";
  ctx.config.NetworkList = "FN ";
  ctx.conferences.NetmailRoute[1] = 2;
  ctx.conferences.SysopConference = 9;
  fixture::MakeCaller(ctx, board, "John Doe");
  ctx.hostUser.NetmailCredits = 2;
  ctx.conferences.Entries.reserve(board.Conferences.size());
  for (const fixture::Conference& c : board.Conferences) {
    Conference* e = fixture::EnterConference(ctx, board, c.Number);
    if (c.Netmail) e->Flags |= FlagNetmail;
    e->State = Joined;
  }

  std::string file(128, ' ');
  file.replace(0, 7, "TESTBBS");
  file.append(reinterpret_cast<const char*>(data), size);
  fuzz::WriteNative(fuzz::DriveD() + "/WORK/TESTBBS.MSG", file);
  MakeUserSettingsDir(ctx);

  if (fixture::RunJob(ctx, [&] {
        for (Conference& c : ctx.conferences.Entries) OpenConferenceBase(ctx, c);
        (void)ReadReplies(ctx);
      }))
    fuzz::Finding("fatal error on a reply file");
  for (const fixture::Conference& c : board.Conferences) fuzz::CheckMessageBase(board.Native(c.Dir));
  return 0;
}
