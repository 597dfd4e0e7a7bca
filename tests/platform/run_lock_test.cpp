#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "platform/run_lock.h"
#include "tests/support/mapped_drive.h"

namespace kavel::dos {
namespace {

using test::MappedDrive;

// Two holds on one file conflict also inside one process (each run has a
// lock of its own open), and the second learns what the first recorded.
TEST(RunLock, OneHolderAtATimeAndTheOthersLearnWho) {
  MappedDrive drive;
  RunLock first, second;
  std::string holder = "stale";
  ASSERT_EQ(TakeRunLock("X:\\KAVEL2.LCK", "local logon, pid 1", first, holder), Ok);
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(holder, "");
  EXPECT_EQ(TakeRunLock("x:\\kavel2.lck", "prepack download, pid 2", second, holder), LockViolation);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(holder, "local logon, pid 1");
  std::string seen;
  EXPECT_TRUE(RunLockHeld("X:\\KAVEL2.LCK", seen));
  EXPECT_EQ(seen, "local logon, pid 1");

  first.Release();
  EXPECT_FALSE(RunLockHeld("X:\\KAVEL2.LCK", seen)) << "asking makes no file";
  EXPECT_FALSE(test::Exists(drive / "KAVEL2.LCK"));
  EXPECT_FALSE(test::Exists(drive / "KAVEL2.LCK")) << "the file goes with the hold";
  ASSERT_EQ(TakeRunLock("X:\\KAVEL2.LCK", "prepack download, pid 2", second, holder), Ok);
  EXPECT_EQ(test::ReadFile(drive / "KAVEL2.LCK"), "prepack download, pid 2\n");
}

// A run that dies lets go at once; its record is replaced by the next.
TEST(RunLock, AHolderThatDiesLetsGo) {
  MappedDrive drive;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    RunLock lock;
    std::string holder;
    char ok = TakeRunLock("X:\\KAVEL0.LCK", "host-started call", lock, holder).Ok() ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  RunLock lock;
  std::string holder;
  EXPECT_EQ(TakeRunLock("X:\\KAVEL0.LCK", "local logon", lock, holder), LockViolation);
  EXPECT_EQ(holder, "host-started call");

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(test::Exists(drive / "KAVEL0.LCK")) << "a killed run leaves its file";
  ASSERT_EQ(TakeRunLock("X:\\KAVEL0.LCK", "local logon", lock, holder), Ok);
  EXPECT_EQ(test::ReadFile(drive / "KAVEL0.LCK"), "local logon\n");
  close(ready[0]);
  close(ready[1]);
}

// A lock file the run cannot make names the cause as any DOS file does.
TEST(RunLock, AFileThatCannotBeMadeIsAnError) {
  MappedDrive drive;
  RunLock lock;
  std::string holder;
  EXPECT_EQ(TakeRunLock("Q:\\KAVEL0.LCK", "x", lock, holder), InvalidDrive);
  EXPECT_EQ(TakeRunLock("X:\\NOSUCH\\KAVEL0.LCK", "x", lock, holder), PathNotFound);
  EXPECT_FALSE(lock.Held());
}

}  // namespace
}  // namespace kavel::dos

namespace kavel::dos {
namespace {

// A front end hands its lock down as a descriptor: the run takes it over
// only when it is that very lock.
TEST(RunLock, AHandedDownLockIsTakenOverOnlyWhenItIsTheOne) {
  MappedDrive drive;
  RunLock front;
  std::string holder;
  ASSERT_EQ(TakeRunLock("X:\\KAVEL3.LCK", "front-end call", front, holder), Ok);
  RunLock other;
  ASSERT_EQ(TakeRunLock("X:\\KAVEL4.LCK", "another node", other, holder), Ok);

  RunLock door;
  EXPECT_EQ(AdoptRunLock(other.Descriptor(), "X:\\KAVEL3.LCK", "door", door), LockViolation);  // another file
  EXPECT_EQ(AdoptRunLock(-1, "X:\\KAVEL3.LCK", "door", door), LockViolation);
  // The same file opened anew is not the lock: the front end's hold stays.
  const int fresh = open((drive / "KAVEL3.LCK").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fresh, 0);
  EXPECT_EQ(AdoptRunLock(fresh, "X:\\KAVEL3.LCK", "door", door), LockViolation);
  close(fresh);
  EXPECT_FALSE(door.Held());

  const int handed = front.Detach();
  ASSERT_EQ(AdoptRunLock(handed, "x:\\kavel3.lck", "host-started call, pid 9", door), Ok);
  EXPECT_TRUE(door.Held());
  EXPECT_TRUE(RunLockHeld("X:\\KAVEL3.LCK", holder));
  EXPECT_EQ(holder, "host-started call, pid 9");
  RunLock late;
  EXPECT_EQ(TakeRunLock("X:\\KAVEL3.LCK", "late", late, holder), LockViolation);
  door.Release();
  EXPECT_FALSE(test::Exists(drive / "KAVEL3.LCK"));
}

}  // namespace
}  // namespace kavel::dos
