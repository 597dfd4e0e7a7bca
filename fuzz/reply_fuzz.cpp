// Feeds arbitrary reply files to the reply reader on a small board with a
// public, a netmail and the sysop's conference. The input follows a valid
// packet-name block, so the fuzzer works on the replies themselves. Any
// fatal error, and any damage to a message base, is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/message_base.h"
#include "door/records/bytes.h"
#include "door/startup/door_handlers.h"
#include "door/upload/reply_reader.h"
#include "fixtures/lib/board.h"
#include "fixtures/lib/board_writer.h"

namespace {

using namespace kavel;

const std::string& Root() {
  static const std::string root = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kavel-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }();
  return root;
}

fixture::Board MakeBoard() {
  fixture::Board b(Root());
  b.AddUser("John Doe");
  b.AddUser("Ann Lee");
  auto& general = b.AddConference(1, "General");
  general.AddMessage("Ann Lee", "John Doe", "Hi").Lines = {"Hello", ".ORIGIN: 123/456 Far"};
  b.AddConference(2, "Netmail").Netmail = true;
  b.AddConference(9, "Sysop");
  b.Nodelist.push_back({123, 456, "Far BBS", "Far", "Ann Lee", ""});
  return b;
}

void CheckBase(const std::string& dir) {
  std::ifstream f(dir + "/MESSAGE.CTL", std::ios::binary);
  std::string ctl((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (ctl.size() % MessageHeaderSize != 0 || ctl.empty()) std::abort();
  auto* p = reinterpret_cast<const uint8_t*>(ctl.data());
  const int16_t low = GetInt16(p, 1);
  for (size_t i = 1; i < ctl.size() / MessageHeaderSize; ++i)
    if (GetInt16(p + i * MessageHeaderSize, 1) != static_cast<int16_t>(low + i)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fixture::Board board = MakeBoard();
  setenv(board.DriveVariable().c_str(), Root().c_str(), 1);
  std::filesystem::remove_all(Root() + "/GT");
  fixture::WriteBoard(board);
  std::filesystem::create_directories(Root() + "/WORK");

  Context ctx;
  InstallDoorHandlers(ctx);
  Session& s = ctx.session;
  s.HostDir = s.Host.DataDir = s.Host.TextDir = s.Host.LogDir = board.HostDir;
  s.LocalSession = true;
  s.WorkDir = "C:\\WORK";
  s.Opt.LogEnabled = false;
  s.SharingRetries = 2;
  s.CallerName = "John Doe";
  s.CallerKey = s.CallerToName = "JOHN DOE";
  ctx.terminal.Display = LocalDisplay::Transcript;
  ctx.terminal.FatalPauseMs = 0;
  ctx.terminal.TranscriptSink = [](std::string_view) {};
  ctx.config.BoardId = "TESTBBS";
  ctx.config.NetworkList = "FN ";
  ctx.conferences.NetmailRoute[1] = 2;
  ctx.conferences.SysopConference = 9;
  ctx.hostUser.UserStamp = board.Users[0].Stamp;
  ctx.hostUser.UserNumber = board.Users[0].Number;
  ctx.hostUser.NetmailCredits = 2;
  for (const auto& c : board.Conferences) {
    Conference e;
    e.Number = c.Number;
    e.Name = c.Name;
    e.NetId = c.Netmail ? "FN" : "LO";
    e.Directory = c.Dir;
    e.Flags = c.Netmail ? FlagNetmail : 0;
    e.State = Joined;
    e.ScanMode = 3;
    ctx.conferences.Entries.push_back(e);
  }
  std::filesystem::create_directories(Root() + "/GT/KAVELUSR");

  std::string file(128, ' ');
  file.replace(0, 7, "TESTBBS");
  file.append(reinterpret_cast<const char*>(data), size);
  std::ofstream(Root() + "/WORK/TESTBBS.MSG", std::ios::binary) << file;

  try {
    for (Conference& c : ctx.conferences.Entries) OpenConferenceBase(ctx, c);
    ReadReplies(ctx);
  } catch (const DoorExit&) {
    std::fputs("fatal error on a reply file\n", stderr);
    std::abort();
  }
  for (const auto& c : board.Conferences) CheckBase(board.Native(c.Dir));
  return 0;
}
