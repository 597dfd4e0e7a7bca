// A bare board for the configuration and conference tests: drive C: mapped
// to a temporary directory, the host in C:\GT, a caller of class 'M', and
// the local screen captured as text.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/terminal/activity_log.h"
#include "platform/dos.h"
#include "tests/support/door_context.h"
#include "tests/support/quiet_context.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

struct TestBoard {
  TempDir tmp;
  kavel::test::DoorContext ctx;
  std::string shown;  // everything sent to the local screen

  TestBoard() {
    setenv("DOS_DRIVE_C", tmp.path().c_str(), 1);
    Session& s = ctx.session;
    s.HostDir = "C:\\GT";
    s.Host.DataDir = "C:\\GT";
    s.Host.TextDir = "C:\\GT";
    s.Host.LogDir = "C:\\GT";
    s.Host.SysopBase = "C:\\GT\\SYSOP";
    s.Host.MailBase = "C:\\GT\\MAIL";
    s.CallerName = "John Doe";
    s.CallerKey = "JOHN DOE";
    s.CallerClass = 'M';
    s.LocalSession = true;
    ShowTranscript(ctx, [this](std::string_view text) { shown += text; });
    MakeDir("GT");
  }

  // A file or directory below C:\ given by its path without "C:\".
  std::string Native(const std::string& rel) const {
    std::string p = tmp.path() + "/";
    for (char c : rel) p += c == '\\' ? '/' : c;
    return p;
  }
  void Write(const std::string& rel, const std::string& text) { WriteFile(Native(rel), text); }
  void MakeDir(const std::string& rel) { WriteFile(Native(rel) + "/.keep", ""); }
  // A conference in C:\GT\C<number>, made on disk and added to the table
  // with `flags`.
  Conference* AddOnDisk(uint16_t number, const std::string& name, char cls = 'Z',
                        const std::string& net = "LO", uint8_t flags = 0) {
    std::string dir = "GT\\C" + std::to_string(number);
    MakeDir(dir);
    return AddConference(ctx, number, name, cls, net, "C:\\" + dir, "", flags);
  }
  // The activity log as written so far.
  std::string Log() {
    CloseLog(ctx);
    std::string native;
    if (dos::ToNative(LogFileName(ctx), native).Failed()) return {};
    return ReadFile(native);
  }
};

// Number and fields of an entry that may be missing (0 and "" then), so a
// failed look-up fails the check instead of crashing the test program.
inline uint16_t NumberOf(const Conference* c) { return c ? c->Number : 0; }
inline std::string NameOf(const Conference* c) { return c ? c->Name : std::string(); }
inline std::string GroupOf(const Conference* c) { return c ? c->Group : std::string(); }

// Runs `action` and expects it to end the run through FatalError with
// `message`, as the log records it.
inline void ExpectFatal(TestBoard& board, const std::function<void()>& action,
                        const std::string& message) {
  size_t before = board.Log().size();
  board.ctx.terminal.FatalInProgress = false;
  EXPECT_THROW(AsDoorCall(board.ctx, action), DoorExit);
  std::string added = board.Log().substr(before);
  EXPECT_NE(added.find("Fatal Error: " + message), std::string::npos)
      << "expected \"" << message << "\" in the log, got: " << added;
}

}  // namespace kavel::test
