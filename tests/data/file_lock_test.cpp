#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/file_access.h"
#include "tests/data/lock_holder.h"
#include "tests/support/mapped_drive.h"
#include "tests/support/quiet_context.h"

namespace kavel {
namespace {

using test::LockedByOther;
using test::LockHolder;

// Each test starts with a control file containing the four bytes KEEP, so an open that empties it
// too early shows up in the contents.
class FileLock : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.Write("GT/kavel.ctl", "KEEP");
    ctx.session.Host.DataDir = "X:\\GT";
  }
  // The native path of the file the door knows as X:\GT\KAVEL.CTL.
  std::string Control() const { return drive / "GT/kavel.ctl"; }
  test::MappedDrive drive;
  test::QuietContext door;
  // Refers into door, so it has to be declared after it.
  Context& ctx = door.ctx;
};

TEST_F(FileLock, CreateAgainstAnotherNodesLockIsFatal) {
  LockHolder other(Control(), 10000);
  ASSERT_TRUE(other.locked());
  DataFile file;
  EXPECT_THROW(test::AsDoorCall(ctx, [&] { (void)OpenData(ctx, file, 96, "", KindControl, CreateNew); }), DoorExit);
  EXPECT_TRUE(door.Said("Fatal Error: Lock fail [33] on file [X:\\GT\\KAVEL.CTL]")) << door.shown;
  EXPECT_FALSE(file.IsOpen());
  // The replace must not have emptied the file the other node is writing.
  EXPECT_EQ(test::ReadFile(Control()), "KEEP");
}

TEST_F(FileLock, EveryWritingModeLocksAndFailsFatallyWithoutTheFatalFlag) {
  LockHolder other(Control(), 10000);
  ASSERT_TRUE(other.locked());
  const std::pair<const char*, std::function<void(Context&)>> opens[] = {
      {"data create", [](Context& c) { DataFile f; (void)OpenData(c, f, 96, "", KindControl, CreateNew); }},
      {"data open-or-create",
       [](Context& c) { DataFile f; (void)OpenData(c, f, 96, "", KindControl, OpenOrCreate); }},
      {"text create", [](Context& c) { TextFile f; (void)OpenText(c, f, "X:\\GT\\KAVEL.CTL", TextCreate); }},
      {"text append", [](Context& c) { TextFile f; (void)OpenText(c, f, "X:\\GT\\KAVEL.CTL", TextAppend); }},
  };
  for (const auto& [name, open] : opens) {
    test::QuietContext fresh;  // a run ends only once
    fresh.ctx.session.Host.DataDir = ctx.session.Host.DataDir;
    EXPECT_THROW(test::AsDoorCall(fresh.ctx, [&] { open(fresh.ctx); }), DoorExit) << name;
    EXPECT_TRUE(fresh.Said("Lock fail [33] on file [X:\\GT\\KAVEL.CTL]")) << name;
  }
  EXPECT_EQ(test::ReadFile(Control()), "KEEP");
}

TEST_F(FileLock, CreateWaitsOutALockReleasedInTime) {
  ctx.session.SharingRetries = 2500;  // the door's own patience
  LockHolder other(Control(), 150);
  ASSERT_TRUE(other.locked());
  DataFile file;
  OpenDataOrFail(ctx, file, 96, "", KindControl, CreateNew);
  EXPECT_TRUE(file.Locked);
  EXPECT_EQ(file.Size(), 0u);
  CloseData(ctx, file);
}

TEST_F(FileLock, LockIsHeldUntilClose) {
  DataFile file;
  OpenDataOrFail(ctx, file, 96, "", KindControl, OpenOrCreate);
  EXPECT_TRUE(file.Locked);
  EXPECT_TRUE(LockedByOther(Control()));
  EXPECT_EQ(test::ReadFile(Control()), "KEEP");  // open-or-create keeps the file
  CloseData(ctx, file);
  EXPECT_FALSE(LockedByOther(Control()));

  TextFile text;
  OpenTextOrFail(ctx, text, "X:\\GT\\KAVEL.CTL", TextAppend);
  EXPECT_TRUE(text.Locked);
  EXPECT_TRUE(LockedByOther(Control()));
  CloseText(ctx, text);
  EXPECT_FALSE(LockedByOther(Control()));
}

TEST_F(FileLock, ReopeningAnOpenFileLetsGoOfItsLock) {
  drive.Write("GT/OTHER.DAT", "x");
  DataFile file;
  OpenDataOrFail(ctx, file, 96, "", KindControl, OpenOrCreate);
  ASSERT_TRUE(LockedByOther(Control()));
  OpenDataOrFail(ctx, file, 1, "X:\\GT\\OTHER.DAT", KindPath, OpenExisting);
  EXPECT_FALSE(LockedByOther(Control()));
  CloseData(ctx, file);

  TextFile text;
  OpenTextOrFail(ctx, text, "X:\\GT\\KAVEL.CTL", TextAppend);
  ASSERT_TRUE(LockedByOther(Control()));
  OpenTextOrFail(ctx, text, "X:\\GT\\OTHER.DAT", TextRead);
  EXPECT_FALSE(LockedByOther(Control()));
  CloseText(ctx, text);
}

// Opens that take no lock: a plain read, and every open while DOS's file
// sharing is not loaded. Each goes on beside another node's lock and holds
// none of its own once the other node lets go.
TEST_F(FileLock, OpensWithoutALockGoOnBesideAnotherNodesLock) {
  struct Case {
    const char* name;
    bool shareLoaded;
    bool text;
    uint8_t mode;  // a DataMode or a TextMode
  } cases[] = {
      {"plain data open", true, false, OpenExisting},
      {"plain text read", true, true, TextRead},
      {"data create without sharing", false, false, CreateNew},
      {"data open-or-create without sharing", false, false, OpenOrCreate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.Write("GT/kavel.ctl", "KEEP");
    ctx.session.ShareLoaded = c.shareLoaded;
    LockHolder other(Control(), 10000);
    ASSERT_TRUE(other.locked());
    DataFile data;
    TextFile text;
    if (c.text) {
      OpenTextOrFail(ctx, text, "X:\\GT\\KAVEL.CTL", static_cast<TextMode>(c.mode));
      EXPECT_FALSE(text.Locked);
    } else {
      OpenDataOrFail(ctx, data, 4, "", KindControl, static_cast<DataMode>(c.mode));
      EXPECT_FALSE(data.Locked);
      char buf[4];
      if (c.mode == OpenExisting) {
        EXPECT_EQ(data.ReadRecord(0, buf), dos::Ok);
      }
    }
    other.Release();
    EXPECT_FALSE(LockedByOther(Control()));
    if (c.text)
      CloseText(ctx, text);
    else
      CloseData(ctx, data);
  }
}

TEST_F(FileLock, PlainOpenWaitsOutAShortLock) {
  ctx.session.SharingRetries = 2500;
  LockHolder other(Control(), 150);
  ASSERT_TRUE(other.locked());
  DataFile file;
  OpenDataOrFail(ctx, file, 4, "", KindControl, OpenExisting);
  EXPECT_FALSE(LockedByOther(Control()));  // the open came back only after the release
  CloseData(ctx, file);
}

TEST_F(FileLock, WithoutSharingLockFileTakesNoLock) {
  ctx.session.ShareLoaded = false;
  DataFile file;
  OpenDataOrFail(ctx, file, 96, "", KindControl, OpenOrCreate);
  EXPECT_EQ(LockFile(ctx, file.Handle, true), dos::Ok);
  EXPECT_FALSE(LockedByOther(Control()));
  CloseData(ctx, file);
}

TEST_F(FileLock, LockFileReportsTheConflict) {
  LockHolder other(Control(), 10000);
  ASSERT_TRUE(other.locked());
  DataFile file;
  OpenDataOrFail(ctx, file, 96, "", KindControl, OpenExisting);
  EXPECT_EQ(LockFile(ctx, file.Handle, true), dos::LockViolation);
  EXPECT_EQ(LockFile(ctx, file.Handle, false), dos::Ok);
  other.Release();
  EXPECT_EQ(LockFile(ctx, file.Handle, true), dos::Ok);
  CloseData(ctx, file);
}

// A waiter's own work runs between its looks at a held lock (a post keeps
// its text file in line with the base that others post to meanwhile), and
// not at all when the lock is free.
TEST_F(FileLock, TheWaitersOwnWorkRunsBetweenItsLooks) {
  DataFile file;
  OpenDataOrFail(ctx, file, 96, "", KindControl, OpenExisting);
  int calls = 0;
  EXPECT_EQ(LockFile(ctx, file.Handle, true, [&] { ++calls; }), dos::Ok);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(LockFile(ctx, file.Handle, false), dos::Ok);

  LockHolder other(Control(), 10000);
  ASSERT_TRUE(other.locked());
  // The third look lets the other node go: the lock is taken right after.
  EXPECT_EQ(LockFile(ctx, file.Handle, true, [&] {
              if (++calls == 3) other.Release();
            }),
            dos::Ok);
  EXPECT_EQ(calls, 3);
  CloseData(ctx, file);
}

// The tries of a lock that stays held are a time: as long as that many
// tries a millisecond apart, also when the caller keeps signals blocked
// (the wait's own time-out must still end it).
TEST_F(FileLock, ALockHeldThroughoutFailsAfterTheTimeOfItsTries) {
  LockHolder other(Control(), 60000);
  ASSERT_TRUE(other.locked());
  for (bool signalsBlocked : {false, true}) {
    SCOPED_TRACE(signalsBlocked ? "signals blocked" : "signals let through");
    sigset_t all, old;
    sigfillset(&all);
    if (signalsBlocked) pthread_sigmask(SIG_BLOCK, &all, &old);
    DataFile file;
    ASSERT_EQ(OpenData(ctx, file, 96, "", KindControl, OpenExisting), dos::Ok);
    ctx.session.SharingRetries = 301;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LockFile(ctx, file.Handle, true), dos::LockViolation);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the time-out did not end the wait";
    CloseData(ctx, file);
    if (signalsBlocked) {
      sigset_t now;
      pthread_sigmask(SIG_SETMASK, &old, &now);
      EXPECT_EQ(sigismember(&now, SIGRTMAX - 1), 1) << "the caller's mask was not given back";
    }
  }
}

}  // namespace
}  // namespace kavel
