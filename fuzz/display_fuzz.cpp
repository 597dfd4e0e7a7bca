// Display files with insert lines, copied as a packet's welcome file, and
// the same text as a help file shown in a prepack run. The input is up to
// four files F0 .. F3 in the current directory, separated by "\n=====\n";
// an insert line names one of them ("\x06F1"). A copy beyond its bounds, a
// fatal error on reading and a question asked (its prompt marked with a
// byte taken out of the files) are findings.
#include <cstdint>
#include <filesystem>
#include <string>

#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/terminal/help_files.h"
#include "fixtures/context/door_context.h"
#include "fuzz/support/fuzz_support.h"

using namespace kavel;

namespace {

// Plain ASCII, so no translation of the screen makes it out of other bytes.
constexpr char QuestionMark = '~';

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputRun run;
  static const fixture::Board board(fuzz::DriveC());
  fuzz::WriteFreshBoard(board);
  const std::string dir = fuzz::DriveC() + "/SHOW";
  std::vector<std::string> files =
      fuzz::Split(std::string_view(reinterpret_cast<const char*>(data), size), "\n=====\n", 4);
  for (std::string& file : files) std::erase(file, QuestionMark);
  for (size_t i = 0; i < files.size(); ++i) fuzz::WriteNative(dir + "/F" + std::to_string(i), files[i]);
  fuzz::WriteNative(dir + "/KAVELHLP.BBS", "$main\r\n" + files[0]);
  std::filesystem::current_path(dir);

  fuzz::DoorRun ctx = fuzz::QuietDoorContext();
  Session& s = ctx->session;
  s.LocalSession = true;
  s.PrepackMode = true;
  s.Host.LogDir = "C:\\";
  s.DoorDir = dir + "/";
  // The questions carry a mark the files cannot hold (it is taken out of
  // them), so a file with the prompts' words is no question asked.
  s.Prompts.MorePrompt = std::string("More? ") + QuestionMark;
  s.Prompts.EnterPrompt = std::string("Press ENTER ") + QuestionMark;
  std::string shown;
  ctx->terminal.TranscriptSink = [&shown](std::string_view text) { shown += text; };
  if (fixture::RunJob(*ctx, [&] {
        TextFile out;
        CopyDisplayFile(*ctx, "F0", out, true, "C:\\WELCOME");
        ShowHelp(*ctx, "$main", true);
      }))
    fuzz::Finding("fatal error on a display file");
  const std::string copy = fuzz::ReadNative(fuzz::DriveC() + "/WELCOME");
  // The last line may be a note of at most 255 + 40 characters.
  if (copy.size() > DisplayCopyMaxBytes + 300) fuzz::Finding("a display copy beyond its size bound");
  if (shown.find(QuestionMark) != std::string::npos) fuzz::Finding("a question in a prepack run");
  return 0;
}
