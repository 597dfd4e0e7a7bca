/*
 * Gives each fuzz input a known starting state on disk and in the environment, runs a door context
 * on it, and turns broken expectations into an abort. Everything hangs off one scratch directory
 * per process, made on first use; both drives and the working directory lie below it. A board is
 * written there before a door context is started, because start-up works on what the drives and
 * the environment then hold. The context's deleter lets go of line and log between inputs.
 */
#include "fuzz/support/fuzz_support.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "door/records/bytes.h"
#include "door/line/serial_port.h"
#include "door/records/message_header.h"
#include "door/terminal/activity_log.h"
#include "fixtures/context/door_context.h"
#include "fixtures/lib/board_writer.h"
#include "fixtures/lib/host_dates.h"
#include "fixtures/lib/presets.h"
#include "platform/dos.h"

namespace kavel::fuzz {

namespace fs = std::filesystem;

const std::string& Scratch() {
  // Never freed: the exit handler that removes it runs after the statics go.
  static const std::string* root = [] {
    // A memory file system when there is one: the door syncs what it writes.
    std::error_code e;
    const char* tmpdir = std::getenv("TMPDIR");
    // A TMPDIR that is set and not empty wins over /dev/shm, since temp_directory_path() reads it.
    const bool shm = (!tmpdir || !*tmpdir) && fs::is_directory("/dev/shm", e) && access("/dev/shm", W_OK) == 0;
    std::string tmpl = ((shm ? fs::path("/dev/shm") : fs::temp_directory_path()) / "kavel-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place and makes the directory, so fuzzers running side by side
    // get different roots.
    if (!mkdtemp(tmpl.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Scratch(), ignored);
    });
    return new std::string(tmpl);
  }();
  return *root;
}

std::string DriveC() { return Scratch() + "/c"; }
std::string DriveD() { return Scratch() + "/d"; }

// A relative name in an input (a log directory, an insert line) lands in
// the scratch directory, not where the fuzzer was started.
InputRun::InputRun() : dir_(fs::current_path().string()) {
  const std::string here = Scratch() + "/cwd";
  fs::create_directories(here);
  fs::current_path(here);
}

// The error_code overload keeps the destructor from throwing when the old directory is gone.
InputRun::~InputRun() {
  std::error_code ignored;
  fs::current_path(dir_, ignored);
}

void Finding(std::string_view what) {
  std::fprintf(stderr, "finding: %.*s\n", static_cast<int>(what.size()), what.data());
  // abort() skips the atexit handlers, so the scratch directory outlives a finding.
  std::abort();
}

std::vector<std::string> Split(std::string_view input, std::string_view separator, size_t parts) {
  std::vector<std::string> out;
  // Stops one piece short of the limit to leave room for the rest: "a,b,c" cut at "," with parts 2
  // gives "a" and "b,c". The result holds at least one piece, empty for empty input, so callers
  // may index the first.
  while (out.size() + 1 < parts) {
    const size_t at = input.find(separator);
    if (at == std::string_view::npos) break;
    out.emplace_back(input.substr(0, at));
    input.remove_prefix(at + separator.size());
  }
  out.emplace_back(input);
  return out;
}

std::string ReadNative(const std::string& path) {
  // A file that cannot be opened reads as empty, which CheckMessageBase counts as a finding.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteNative(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Finding("cannot write " + path);
}

void DamageFile(const std::string& path, std::string_view input) {
  if (input.empty()) return;
  std::string bytes = ReadNative(path);
  if (input[0] & 1) {
    bytes.assign(input.substr(1));
  } else if (input.size() >= 3) {
    // The offset is little-endian and wraps to 0 through the file's size: 0Dh 00h is 13, which in
    // a 10-byte file becomes 13 % 11 = 2. The + 1 lets a patch start right at the end and avoids
    // dividing by zero on an empty file.
    const size_t at = (static_cast<uint8_t>(input[1]) | static_cast<uint8_t>(input[2]) << 8) % (bytes.size() + 1);
    const std::string_view patch = input.substr(3);
    // Growing first means replace() swaps equal lengths: 4 bytes at offset 8 of a 10-byte file
    // make it 12.
    if (bytes.size() < at + patch.size()) bytes.resize(at + patch.size());
    bytes.replace(at, patch.size(), patch);
  }
  WriteNative(path, bytes);
}

std::string Native(std::string_view dosPath) {
  std::string native;
  if (dos::ToNative(dosPath, native).Failed()) Finding("no native path for " + std::string(dosPath));
  return native;
}

void WriteFreshBoard(const fixture::Board& board) {
  for (const std::string& drive : {DriveC(), DriveD()}) {
    fs::remove_all(drive);
    fs::create_directories(drive);
  }
  fixture::WriteBoard(board);
  for (const auto& [name, value] : fixture::DoorEnvironment(board, DriveD(), KAVEL_BIN_DIR))
    setenv(name.c_str(), value.c_str(), 1);
}

void EndOfInput::operator()(Context* ctx) const {
  // Both calls use the context, so they come before the delete.
  PortClose(*ctx, false);
  CloseLog(*ctx);
  delete ctx;
}

DoorRun QuietDoorContext() {
  DoorRun ctx(fixture::NewDoorContext().release());
  // KAVEL_FUZZ_SHOW=1 shows what the door shows, for looking into an input.
  if (std::getenv("KAVEL_FUZZ_SHOW"))
    fixture::ShowTranscript(*ctx, [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); });
  else
    fixture::ShowTranscript(*ctx, [](std::string_view) {});
  ctx->terminal.TimeSliceMs = 0;
  ctx->session.UsageWaitSeconds = 0;
  ctx->session.SharingRetries = 20;
  ctx->terminal.HangUpPauseMs = 0;
  ctx->external.SettlePauseMs = ctx->external.SettleQuietMs = ctx->external.SettleLimitMs = 0;
  return ctx;
}

DoorRun StartedDoor(const std::vector<std::string>& args, const std::function<void(Context&)>& prepare) {
  DoorRun ctx = QuietDoorContext();
  if (prepare) prepare(*ctx);
  // A value means the run ended during start-up; returning nullptr then destroys the context
  // through EndOfInput.
  if (std::optional<int> code = fixture::StartDoorSession(*ctx, args)) {
    if (std::getenv("KAVEL_FUZZ_SHOW")) std::fprintf(stderr, "\n[start-up ended with %d]\n", *code);
    return nullptr;
  }
  // Set again so that the short retry count holds whatever start-up did to it.
  ctx->session.SharingRetries = 20;
  return ctx;
}

void QuickPrograms(Context& ctx) {
  Session& s = ctx.session;
  for (std::string* path : {&s.ZipPath, &s.UnzipPath, &s.ArjPath, &s.LhaPath, &s.ZmodemPath, &s.HsLinkPath,
                            &s.ShellPath})
    *path = "/bin/true";
}

TelnetReading ReadTelnetLine(std::string_view line, bool doorBinary) {
  constexpr char Iac = '\xff';
  TelnetReading r;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == Iac) {
      if (i + 1 >= line.size()) {
        r.commandCut = true;
        break;
      }
      const auto verb = static_cast<uint8_t>(line[i + 1]);
      if (verb == 0xff) {
        r.data += Iac;
        ++i;
      } else if (verb >= 251 && verb <= 254) {  // WILL, WONT, DO, DONT and an option
        if (i + 2 >= line.size()) r.commandCut = true;
        // With the loop's own step this passes all three bytes; if the command is cut, it runs
        // past the end and the loop stops.
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    r.data += c;
    // Only NVT gives CR a partner. CR NUL drops the NUL, while CR LF leaves the LF to be read as
    // data next. A CR followed by IAC is flagged too, and one at the very end is not.
    if (c == '\r' && !doorBinary && i + 1 < line.size()) {
      if (line[i + 1] == '\0') ++i;
      else if (line[i + 1] != '\n') r.crWithoutNul = true;
    }
  }
  return r;
}

std::string TelnetAcceptance() {
  // DO for options 1, 3 and 0, then WILL 0. Built from a character list because a plain C string
  // would end at the first zero byte.
  return std::string{'\xff', '\xfd', '\x01', '\xff', '\xfd', '\x03', '\xff', '\xfd', '\x00', '\xff', '\xfb', '\x00'};
}

std::string DrainSocket(int fd) {
  std::string got;
  char buf[4096];
  // Ends on 0 (peer closed) as well as on -1 (nothing waiting).
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.append(buf, static_cast<size_t>(n));
  return got;
}

DamagedBoard::DamagedBoard(const std::vector<std::string>& files, const uint8_t* data, size_t size) {
  if (size < 2 || files.empty()) return;
  const fixture::Board& board = Board();
  WriteFreshBoard(board);
  std::string name = files[data[0] % files.size()];
  if (const size_t star = name.find('*'); star != std::string::npos)
    name.replace(star, 1, std::to_string(board.FindUser("John Doe")->Stamp));
  // The picking byte is consumed here, so DamageFile sees the second byte as its way of damage.
  DamageFile(board.Native(board.HostDir) + "/" + name,
             std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  written_ = true;
}

const fixture::Board& DamagedBoard::Board() const {
  static const fixture::Board board = UploadBoard();
  return board;
}

void CheckMessageBase(const std::string& nativeDir) {
  const std::string ctl = ReadNative(nativeDir + "/MESSAGE.CTL");
  if (ctl.empty() || ctl.size() % MessageHeaderSize != 0) Finding("MESSAGE.CTL cut in " + nativeDir);
  const auto* p = reinterpret_cast<const uint8_t*>(ctl.data());
  const int16_t low = GetInt16(p, 1);
  // The first record sets the base: 5 must be followed by 6, 7 and so on. The cast lets numbers
  // wrap at 16 bits, so -32768 may follow 32767.
  for (size_t i = 1; i < ctl.size() / MessageHeaderSize; ++i)
    if (GetInt16(p + i * MessageHeaderSize, 1) != static_cast<int16_t>(low + i))
      Finding("MESSAGE.CTL numbers out of sequence in " + nativeDir);
}

fixture::Board UploadBoard() {
  fixture::Board b = fixture::DemoBoard(DriveC());
  b.Host.NodeNumber = 1;
  // Taken when the board is built, not per input: the targets keep the board in a static.
  b.Drop->LogonTime = fixture::LogonTimeNow();
  b.Drop->TimeLimit = 720;  // long fuzzing runs stay inside it
  fixture::DoorUser caller;
  caller.Name = "JOHN DOE";
  caller.PromptTimeout = 1;
  b.DoorUsers.push_back(caller);
  b.DatabaseFiles.push_back({"HEXDUMP.ZIP", b.HostDir + "\\FILES\\UTILS\\", 14336});
  return b;
}

DoorRun StartedUpload(const fixture::Board& board) {
  WriteFreshBoard(board);
  DoorRun ctx = StartedDoor({".", "D:", "/LL:John", "Doe"});
  if (!ctx) Finding("the upload board does not start");
  QuickPrograms(*ctx);
  return ctx;
}

SwitchedInput ReadSwitchedInput(const uint8_t* data, size_t size, std::string_view separator, size_t parts) {
  SwitchedInput in;
  // Parts stays empty here, unlike after a split, so callers check the size before indexing it.
  if (size == 0) return in;
  in.Switches = data[0];
  in.Parts = Split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), separator, parts);
  return in;
}

}  // namespace kavel::fuzz
