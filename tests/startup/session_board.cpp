/*
 * Builds throwaway boards and drives the door's start, menu and log-off inside the test process,
 * so a test can look at the exit code, the screen text and the files left behind. The constructor
 * makes the first board and context; a test then adjusts `board`, calls WriteBoard and goes on to
 * Start, Menu or LogOffNow. These share the one context in ctx_, so state carries over between
 * them until NewContext replaces it. The log and control file are read from disk afresh at each
 * call.
 */
#include "tests/startup/session_board.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "door/core/fatal_error.h"
#include "door/startup/early_phase.h"
#include "door/startup/log_off.h"
#include "door/startup/main_menu.h"
#include "door/startup/start_session.h"
#include "door/terminal/activity_log.h"
#include "fixtures/lib/board_writer.h"
#include "fixtures/lib/presets.h"
#include "platform/dos.h"
#include "tests/support/call_setup.h"
#include "tests/support/door_context.h"
#include "tests/support/quiet_context.h"

namespace kavel::test {

SessionTest::SessionTest() : board(fixture::MinimalBoard(root.path())) {
  startDir = CurrentDir();
  FreshBoard();
  NewContext();
}

void SessionTest::FreshBoard() {
  // A new number per call gives board1, board2 and so on, so files a run left on the last board do
  // not show up on this one.
  std::string dir = root / ("board" + std::to_string(++boards_));
  WriteFile(dir + "/.keep", "");
  board = fixture::MinimalBoard(dir);
  board.Host.NodeNumber = 2;
  CallerIs(CallerFullName);
  SetEnv(board.DriveVariable(), dir);
  SetEnv("DOS_DRIVE_D", work.path());
  SetEnv("GTPATH", board.HostDir);
  SetEnv("PATH", bin.path());
  SetEnv("COMSPEC", "/bin/sh");
  // The boards share `bin`, so programs a test added earlier are taken out by name.
  for (const char* p : {"arj", "lha", "lharc", "hslink", "dsz", "dsz.com"}) RemoveProgram(p);
  AddPrograms({"pkzip", "pkunzip", "gsz"});
}

// The body runs before the members are destroyed, so the process has left the temporary
// directories before their objects go.
SessionTest::~SessionTest() {
  if (chdir(startDir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << startDir;
}

void SessionTest::SetEnv(const std::string& name, std::optional<std::string> value) {
  saved_.Set(name, value);
}

void SessionTest::AddPrograms(const std::vector<std::string>& names) { AddStubPrograms(bin, names); }

void SessionTest::RemoveProgram(const std::string& name) { std::remove((bin / name).c_str()); }

void SessionTest::CallerIs(const std::string& name) {
  board.Caller(name);
  board.Drop->Connection = "LOCAL";
  board.Drop->LogonTime = LogonTimeNow();
}

void SessionTest::WriteBoard() { fixture::WriteBoard(board); }

void SessionTest::NewContext() {
  ctx_ = kavel::test::NewDoorContext();
  ctx_->session.UsageWaitSeconds = 0;
  // Text is added to `shown`, which a new context does not clear.
  ShowTranscript(*ctx_, [this](std::string_view text) { shown += text; });
}

std::optional<int> SessionTest::Start(const std::vector<std::string>& args) {
  return RunToCallEnd(*ctx_, [&] {
    StartSession(*ctx_, RunEarlyPhase(*ctx_, args));
  });
}

int SessionTest::Menu(const std::string& keys) {
  for (char c : keys) ctx_->terminal.LocalKeys.push_back(LocalKey{static_cast<unsigned char>(c), false});
  std::optional<int> code;
  const std::optional<int> ended = RunToCallEnd(*ctx_, [&] { code = RunMainMenu(*ctx_); });
  // A call that ended inside the menu leaves `code` unset, so `ended` is looked at first.
  return ended ? *ended : *code;
}

int SessionTest::LogOffNow(char answer) {
  return LogOff(*ctx_, answer);
}

std::string SessionTest::Log() const {
  std::string native = Native(board.HostDir + "\\KAVEL2.LOG");
  return Exists(native) ? ReadFile(native) : std::string();
}

std::vector<ControlRecord> SessionTest::ControlRecords() const {
  std::vector<ControlRecord> out;
  std::string path = Native(board.SharedDir() + "\\KAVEL.CTL");
  if (!Exists(path)) return out;
  std::string bytes = ReadFile(path);
  // Starts at the second record to pass over the header and stops before a cut-off tail: three and
  // a half records on disk give two.
  for (size_t at = ControlRecordSize; at + ControlRecordSize <= bytes.size(); at += ControlRecordSize) {
    ControlRecord r;
    DecodeControlRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at), r);
    out.push_back(r);
  }
  return out;
}

std::optional<ControlRecord> SessionTest::ControlRecordOf(const std::string& name) const {
  for (const auto& r : ControlRecords())
    if (r.UserName == name) return r;
  return std::nullopt;
}

bool SessionTest::ControlFileLockable() const {
  const int fd = open(Native(board.SharedDir() + "\\KAVEL.CTL").c_str(), O_RDWR);
  // A file that cannot be opened gives false too, so false alone does not prove that a run holds
  // the lock.
  if (fd < 0) return false;
  const bool got = dos::LockWholeFile(fd, true, 1).Ok();
  close(fd);  // lets go of the lock it got
  return got;
}

PtyCaller::PtyCaller() {
  // O_NONBLOCK lets Drain stop when nothing is waiting instead of blocking the test.
  master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return;
  }
  slave = ptsname(master);
}

PtyCaller::~PtyCaller() {
  if (master >= 0) close(master);
}

const std::string& PtyCaller::Drain() {
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
  return received;
}

}  // namespace kavel::test
