// A prepack run as the sysop's cron starts it, from the command line to
// the summary, with the real stand-ins as archivers.
//
// Input: one byte of switches (1: /PU, else /PD; 2: KAVEL_NODE_WAIT is
// set; 4: the reply file goes into the REP packed by the ZIP stand-in,
// else the bytes are the REP itself), then lines: the caller's name (its
// words become arguments, as a shell splits them), the directory (the
// board's QWK or upload directory when empty), the node wait, and the rest
// (the reply file or the REP, for /PU).
//
// Findings: an exit code other than the door's (0 to 4), a prepack run
// past its start-up without a summary (or the fatal error that ended it), a message base left damaged,
// a crash, a sanitizer report, a hang (a prepack run that waits for a key
// waits for ever).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "door/startup/call_end.h"
#include "door/startup/early_phase.h"
#include "door/startup/start_session.h"
#include "fixtures/context/door_context.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/dos.h"

using namespace kavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::InputRun run;
  static const fixture::Board board = fuzz::UploadBoard();
  fuzz::WriteFreshBoard(board);
  const uint8_t switches = data[0];
  const bool upload = switches & 1;
  const std::vector<std::string> parts =
      fuzz::Split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), "\n", 4);
  auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };

  std::vector<std::string> args = {".", "D:"};
  std::istringstream words(part(0));
  std::string word, first = upload ? "/PU:" : "/PD:";
  while (words >> word) {
    args.push_back(first + word);
    first.clear();
  }
  if (!first.empty()) args.push_back(first);
  const std::string dir = part(1).empty() ? (upload ? board.Host.UploadDir : board.HostDir + "\\QWK") : part(1);
  args.push_back(dir);
  if (switches & 2) setenv("KAVEL_NODE_WAIT", part(2).c_str(), 1);
  else unsetenv("KAVEL_NODE_WAIT");

  if (upload && parts.size() > 3) {
    std::string native;
    if (dos::ToNative(board.Host.UploadDir, native).Failed()) fuzz::Finding("no upload directory");
    // The board's id names the packet; a REP of another name is simply not found.
    const std::string id = board.Door.Id.value_or("");
    const std::string rep = native + "/" + id + ".REP";
    if (switches & 4) {
      // The stand-in packs what its directory holds: a directory of its own.
      const std::string pack = fuzz::Scratch() + "/pack";
      std::filesystem::remove_all(pack);
      fuzz::WriteNative(pack + "/" + id + ".MSG", parts[3]);
      const std::string command = "cd '" + pack + "' && '" KAVEL_BIN_DIR "/pkzip' " + id + ".REP >/dev/null 2>&1 && mv " +
                                  id + ".REP '" + rep + "'";
      if (std::system(command.c_str()) != 0) fuzz::Finding("the ZIP stand-in does not pack the reply file");
    } else {
      fuzz::WriteNative(rep, parts[3]);
    }
  }

  fuzz::DoorRun ctx = fuzz::QuietDoorContext();
  std::string summary, fatal;
  int code = 0;
  bool menu = false;  // past the command line and start-up
  const std::optional<int> ended = fixture::RunJob(
      *ctx,
      [&] {
        StartSession(*ctx, RunEarlyPhase(*ctx, args));
        menu = true;
        code = RunMainMenu(*ctx, &summary);
      },
      &fatal);
  if (ended) code = *ended;
  unsetenv("KAVEL_NODE_WAIT");

  if (code < 0 || code > 4) fuzz::Finding("an exit code that is not the door's");
  if (menu && summary.empty() && fatal.empty()) fuzz::Finding("a prepack run without a summary");
  for (const fixture::Conference& c : board.Conferences)
    if (c.WriteBase) fuzz::CheckMessageBase(board.Native(c.Dir));
  return 0;
}
