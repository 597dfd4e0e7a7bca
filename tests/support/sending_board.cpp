/*
 * Builds reply packets block by block and a small board with one caller, and runs the door on it
 * inside the test process. The constructor only describes the board and sets the environment;
 * WriteBoard must put it on disk before a session can read it. Start makes a new context and Run
 * works in the current one. The readers at the end load the files afresh at each call, and the two
 * that decode a record take its number from ctx_, so that session's context must still be in
 * place.
 */
#include "tests/support/sending_board.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "door/data/host_users.h"
#include "door/records/qwk_format.h"
#include "door/records/text_helpers.h"
#include "door/terminal/activity_log.h"
#include "fixtures/context/door_context.h"
#include "fixtures/lib/board_writer.h"
#include "fixtures/lib/presets.h"
#include "platform/dos.h"
#include "tests/support/call_setup.h"
#include "tests/support/door_context.h"
#include "tests/support/quiet_context.h"

namespace kavel::test {

// Each reply is one header block and one text block, hence the count "2"; with the leading block,
// two replies make a file of five blocks.
std::string ReplyPacketFile(const std::vector<ReplySpec>& replies) {
  std::string file(QwkBlockSize, ' ');
  std::memcpy(file.data(), "NONAME", 6);
  for (const ReplySpec& r : replies) {
    QwkHeader h;
    h.Number = std::to_string(r.Conference);
    h.Date = "12-22-26";
    h.Time = "13:00";
    h.To = "ALL";
    h.From = "JOHN DOE";
    h.Subject = r.Subject;
    h.Blocks = "2";
    h.Conference = r.Conference;
    std::string header(QwkBlockSize, ' ');
    EncodeQwkHeader(h, reinterpret_cast<uint8_t*>(header.data()));
    std::string text = "Posted from the REP packet.\xE3";
    text.resize(QwkBlockSize, ' ');
    file += header + text;
  }
  return file;
}

// The block count includes the header: textBlocks 3 gives "4" and a file of five blocks. The text
// is one line padded with spaces, so textBlocks must be at least 1 to keep it.
std::string ReplyFile(const std::string& subject, int textBlocks) {
  std::string file(QwkBlockSize, ' ');
  std::memcpy(file.data(), "NONAME", 6);
  QwkHeader h;
  h.Number = "1";
  h.Date = "12-22-26";
  h.Time = "13:00";
  h.To = "ALL";
  h.From = "JOHN DOE";
  h.Subject = subject;
  h.Blocks = std::to_string(textBlocks + 1);
  h.Conference = 1;
  std::string header(QwkBlockSize, ' ');
  EncodeQwkHeader(h, reinterpret_cast<uint8_t*>(header.data()));
  std::string text = "Posted from the REP packet.\xE3";
  text.resize(QwkBlockSize * static_cast<size_t>(textBlocks), ' ');
  return file + header + text;
}

// Names come back in upper case and sorted, so a comparison depends neither on the case on disk
// nor on readdir's order. A directory that cannot be opened gives an empty list.
std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    struct stat st;
    // The regular-file test also drops ".", ".." and subdirectories; stat follows links, so a link
    // to a file counts.
    if (stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      names.push_back(UpperText(e->d_name));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

SendingTest::SendingTest() : board(fixture::MinimalBoard(root.path())) {
  startDir_ = CurrentDir();
  board.Host.NodeNumber = 2;
  auto& general = *board.FindConference(1);
  const char* subjects[Messages] = {"Welcome aboard", "Harbour lights", "Re: Harbour lights", "Meeting"};
  // Even i is from Ann Lee and odd i from Rita Vance; only i = 1, the second message, is addressed
  // to the caller.
  for (int i = 0; i < Messages; ++i)
    general.AddMessage(i % 2 ? "Rita Vance" : "Ann Lee", i == 1 ? CallerFullName : "All", subjects[i]).Lines = {
        "Line one of message " + std::to_string(i + 1) + ".", "", "Line three."};
  board.AddUser("Ann Lee");
  // CallerLastRead reads record 1 at a fixed offset, so it depends on this join staying the first.
  board.AddJoin(1, CallerFullName, 0);
  board.Caller(CallerFullName).Connection = "LOCAL";
  board.Drop->LogonTime = LogonTimeNow();
  fixture::DoorUser caller;
  caller.Name = "JOHN DOE";
  caller.AutoLogoff = 0;
  board.DoorUsers.push_back(caller);

  const std::string bin = KAVEL_BIN_DIR;
  env_ = fixture::DoorEnvironment(board, work.path(), bin);
  // SetEnv writes to env_ during this loop, but only to keys already there, so the iteration stays
  // valid.
  for (const auto& [name, value] : env_) SetEnv(name, value);

  NewContext();
}

// Replaces the context, so references into the old one must not be kept. The text in shown is not
// cleared and goes on growing.
void SendingTest::NewContext() {
  ctx_ = kavel::test::NewDoorContext();
  ctx_->session.UsageWaitSeconds = 0;
  ShowTranscript(*ctx_, [this](std::string_view text) { shown += text; });
}

SendingTest::~SendingTest() {
  if (chdir(startDir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << startDir_;
}

// Two records are kept: saved_ puts the process's own environment back at the end, while env_ is
// what PassEnv hands to a harness.
void SendingTest::SetEnv(const std::string& name, std::optional<std::string> value) {
  saved_.Set(name, value);
  if (value)
    env_[name] = *value;
  else
    env_.erase(name);
}

void SendingTest::PassEnv(CallerHarness& harness) const {
  for (const auto& [name, value] : env_) harness.SetEnv(name, value);
}

void SendingTest::WriteBoard() { fixture::WriteBoard(board); }

// Settings made on ctx_ before this call are lost with the old context, so make them afterwards.
// An exit code here means start-up ended the call, which fails the test.
bool SendingTest::Start(const std::vector<std::string>& args) {
  NewContext();
  if (std::optional<int> code = fixture::StartDoorSession(*ctx_, args)) {
    ADD_FAILURE() << "start-up ended with " << *code << "\n" << shown;
    return false;
  }
  return true;
}

// Uses the context as it stands, so it can follow Start; the result is empty when the body returns
// normally.
std::optional<int> SendingTest::Run(const std::function<void(Context&)>& body) {
  return fixture::RunJob(*ctx_, [&] { body(*ctx_); });
}

std::string SendingTest::Log() const {
  std::string native;
  if (dos::ToNative(LogFileName(*ctx_), native).Failed() || !Exists(native)) return {};
  return ReadFile(native);
}

std::string SendingTest::HostFile(const std::string& name) const {
  return board.Native(board.HostDir + "\\" + name);
}

// Records are 16 bytes counted from 0, so record 1 starts at 16 and its word at 17, low byte
// first: bytes 05h 01h give 261. A file too short makes at() throw.
uint16_t SendingTest::CallerLastRead() const {
  std::string bytes = ReadFile(board.Native(board.Conferences.front().Dir + "\\USER_MSG.CTL"));
  // record 1 is the caller's (the only join); LastRead is its word at 1
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(17)) | static_cast<uint8_t>(bytes.at(18)) << 8);
}

std::string SendingTest::HostUserBytes() const { return ReadFile(HostFile("USER.CTL")); }

std::string SendingTest::ControlFileBytes() const { return ReadFile(HostFile("KAVEL.CTL")); }

// Puts a directory where the file was, so opening it for writing fails even for root, whom
// permission bits would not stop. The conference must exist on the board; the path is returned for
// the test to use.
std::string SendingTest::BlockMessageBase(uint16_t conference) {
  const std::string ctl = board.Native(board.FindConference(conference)->Dir + "\\MESSAGE.CTL");
  std::remove(ctl.c_str());
  if (mkdir(ctl.c_str(), 0755) != 0) ADD_FAILURE() << "cannot block " << ctl;
  return ctl;
}

HostUser SendingTest::HostUserOnDisk() const {
  const std::string bytes = HostUserBytes();
  HostUser u;
  // Record n starts n whole records into the file, so record 1 lies after one leading record.
  DecodeHostUser(reinterpret_cast<const uint8_t*>(bytes.data()) + HostUserSize * ctx_->board.HostUserRecord, u);
  return u;
}

ControlRecord SendingTest::ControlRecordOnDisk() const {
  const std::string bytes = ControlFileBytes();
  ControlRecord r;
  // The same offset rule: number 0 would be the first record in the file.
  DecodeControlRecord(reinterpret_cast<const uint8_t*>(bytes.data()) +
                          ControlRecordSize * ctx_->board.ControlRecordNumber,
                      r);
  return r;
}

}  // namespace kavel::test
