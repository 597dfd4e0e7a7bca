/*
 * Exercises, against real files on disk, a door's shared user file and the per-caller file of
 * conference settings. A test seeds the bytes with the fixture encoders, runs the code under test
 * on the board's context, then reads the file back and compares decoded records or raw bytes.
 * FindOrCreateCaller and FinishCallerRecord work as a pair: the first leaves the caller's record
 * in ctx.control and the file locked, the second writes that record and lets the lock go. So each
 * successful lookup here is finished before the next lookup or lock probe that needs the file.
 * Forked children play the other nodes, the full drive and the killed run, and they leave through
 * _exit or a signal so that they never return into the test runner.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <map>

#include <gtest/gtest.h>

#include "door/data/control_file.h"
#include "door/records/bytes.h"
#include "platform/dos.h"
#include "tests/data/users_board.h"

namespace kavel::test {
namespace {

// Record 0 is the header, so users count from 1. A file shorter than n records makes substr throw,
// and one of exactly n records gives an empty string, which is why tests check the size first
// where it matters.
std::string Record(const std::string& file, uint32_t n) {
  return file.substr(n * ControlRecordSize, ControlRecordSize);
}
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The decoder gets a bare pointer and no length, so `bytes` must hold a whole record.
ControlRecord Decoded(const std::string& bytes) {
  ControlRecord r;
  DecodeControlRecord(Bytes(bytes), r);
  return r;
}

// Another process tries the whole-file lock once; true when it got it.
bool OtherProcessCanLock(const std::string& native) {
  // The try comes from a separate process because the question is what another node would see. The
  // child's exit closes its descriptor, so a lock it did get does not outlast the call.
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(native.c_str(), O_RDWR);
    // A failed open also ends in exit code 1. A false result therefore means "locked" only if the
    // file is known to be there and can be opened.
    _exit(fd >= 0 && dos::LockWholeFile(fd, true, 1).Ok() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ControlFileTest : public ::testing::Test {
 protected:
  UsersBoard board;
  Context& ctx = board.ctx;

  void SetUp() override { ctx.session.ConnectSpeed = 14400; }

  std::string Ctl() const { return ReadFile(board.Native("GT\\KAVEL.CTL")); }
  // The first entry of `users` becomes record 1, right behind the header.
  void WriteCtl(std::string revision, const std::vector<fixture::DoorUser>& users) {
    std::string bytes = fixture::EncodeControlHeader(revision, fixture::Date{});
    for (const auto& u : users) bytes += fixture::EncodeControlRecord(u);
    board.Write("GT\\KAVEL.CTL", bytes);
  }
  // The defaults are picked to be told apart from a fresh record: 5 earlier calls become 6 when
  // the caller is found, and protocol 'X' differs from the 'Z' that a new caller gets.
  static fixture::DoorUser Door(std::string name, uint8_t version = 19) {
    fixture::DoorUser d;
    d.Name = std::move(name);
    d.DoorVersion = version;
    d.TimesUsed = 5;
    d.Protocol = 'X';
    return d;
  }
  // Fails unless `stamp` lies within the test's run.
  static void ExpectRecent(uint32_t stamp, time_t before) {
    time_t t = dos::UnpackStamp(stamp);
    // Packed DOS times count in steps of two seconds, so a stamp may come out slightly earlier
    // than the moment it was taken.
    EXPECT_GE(t, before - 2);
    EXPECT_LE(t, std::time(nullptr) + 2);
  }
};

TEST_F(ControlFileTest, EmptyFileGetsHeaderThenTheCallerAsRecordOne) {
  board.Write("GT\\KAVEL.CTL", "");
  const time_t before = std::time(nullptr);
  CallerLookup found = FindOrCreateCaller(ctx);
  FinishCallerRecord(ctx, found.ControlFile);

  const std::string file = Ctl();
  // Must stop the test on failure, as the checks below cut both records out of this string.
  ASSERT_EQ(file.size(), 2u * ControlRecordSize);
  ControlRecord header = Decoded(Record(file, 0));
  EXPECT_EQ(header.UserName, RevisionText);
  // Read from the raw bytes at offset 80 of the header, so the check does not depend on how the
  // decoder lays out its fields.
  EXPECT_EQ(GetByte(Bytes(file), 80), 19);
  ExpectRecent(header.LastUsed, before);

  EXPECT_EQ(ctx.board.ControlRecordNumber, 1u);
  EXPECT_EQ(found.Status, CallerCreated);
  ControlRecord r = Decoded(Record(file, 1));
  EXPECT_EQ(r.UserName, "JOHN DOE");
  EXPECT_EQ(r.TimesUsed, 1);
  EXPECT_EQ(r.InDoor, 1);
  EXPECT_EQ(r.Bps, 14400);
  EXPECT_EQ(r.DoorVersion, 19);
  EXPECT_EQ(r.Protocol, 'Z');
  EXPECT_EQ(r.JoinOffset, 50);
  ExpectRecent(r.LastUsed, before);
  ExpectRecent(r.LastDownload, before);
}

TEST_F(ControlFileTest, MissingFileIsCreated) {
  CallerLookup found = FindOrCreateCaller(ctx);
  FinishCallerRecord(ctx, found.ControlFile);
  EXPECT_EQ(found.Status, CallerCreated);
  EXPECT_EQ(Decoded(Record(Ctl(), 1)).UserName, "JOHN DOE");
}

TEST_F(ControlFileTest, FindsTheCallerByExactNameAndCountsTheCall) {
  WriteCtl(std::string(RevisionText), {Door("ANN LEE"), Door("JOHN DOE"), Door("BOB RAY")});
  CallerLookup found = FindOrCreateCaller(ctx);
  // The caller sits between two others, so a lookup that stopped at the first or the last record
  // would show here.
  EXPECT_EQ(ctx.board.ControlRecordNumber, 2u);
  EXPECT_EQ(found.Status, CallerFound);
  EXPECT_EQ(ctx.control.TimesUsed, 6);
  EXPECT_EQ(ctx.control.Protocol, 'X');  // the stored settings are kept
  EXPECT_EQ(ctx.control.Bps, 14400);
  // Changed between lookup and finish: the finish must write ctx.control as it stands then, not as
  // it was found.
  ctx.control.Protocol = 'Z';
  FinishCallerRecord(ctx, found.ControlFile);
  const std::string file = Ctl();
  // Header plus three users, so nothing was appended for a caller who already had a record.
  EXPECT_EQ(file.size(), 4u * ControlRecordSize);
  EXPECT_EQ(Decoded(Record(file, 2)).Protocol, 'Z');
  EXPECT_EQ(Decoded(Record(file, 2)).TimesUsed, 6);
  // Compared byte for byte, to catch a write that runs past the end of record 2.
  EXPECT_EQ(Record(file, 3), fixture::EncodeControlRecord(Door("BOB RAY")));
}

// The caller is JOHN DOE, so "John Doe" does not match: the lookup appends record 2 and leaves
// record 1 to its owner.
TEST_F(ControlFileTest, NameDifferingOnlyInCaseIsAnotherUser) {
  WriteCtl(std::string(RevisionText), {Door("John Doe")});
  CallerLookup found = FindOrCreateCaller(ctx);
  FinishCallerRecord(ctx, found.ControlFile);
  EXPECT_EQ(ctx.board.ControlRecordNumber, 2u);
  EXPECT_EQ(found.Status, CallerCreated);
  EXPECT_EQ(Decoded(Record(Ctl(), 1)).UserName, "John Doe");
}

TEST_F(ControlFileTest, RecordOfAnOlderDoorIsUpgradedOnce) {
  WriteCtl(std::string(RevisionText), {Door("JOHN DOE", 0)});
  CallerLookup first = FindOrCreateCaller(ctx);
  EXPECT_EQ(first.Status, CallerUpgraded);
  // The upgrade has to reach the disk and the lock has to go before the second lookup, which then
  // sees version 19 and reports a plain find.
  FinishCallerRecord(ctx, first.ControlFile);
  EXPECT_EQ(Decoded(Record(Ctl(), 1)).DoorVersion, 19);
  CallerLookup second = FindOrCreateCaller(ctx);
  EXPECT_EQ(second.Status, CallerFound);
  FinishCallerRecord(ctx, second.ControlFile);
}

// The message shows the stored text without its Ctrl-Z. In the last case both brackets therefore
// read "Revision 7", although the stored bytes do not match.
TEST_F(ControlFileTest, WrongRevisionEndsTheDoorAndWritesNothing) {
  struct Case {
    std::string stored, shown;
  } cases[] = {
      {"Revision 6\x1A", "Revision 6"},
      {"revision5", "revision5"},
      {"Revision 7", "Revision 7"},  // without the Ctrl-Z it is not ours
  };
  for (const Case& c : cases) {
    WriteCtl(c.stored, {Door("JOHN DOE")});
    const std::string before = Ctl();
    ExpectFatal(board, [&] { (void)FindOrCreateCaller(ctx); },
                "KAVEL.CTL found [" + c.shown + "] expected [Revision 7]");
    EXPECT_EQ(Ctl(), before);
    // The fatal end must also give up the lock, or the other nodes would be kept out of the file.
    EXPECT_TRUE(OtherProcessCanLock(board.Native("GT\\KAVEL.CTL")));
  }
}

TEST_F(ControlFileTest, ShortFileIsAnIoError) {
  // Ten bytes are less than one header record, so the read itself fails before any revision can be
  // compared.
  board.Write("GT\\KAVEL.CTL", "Revision 7");
  ExpectFatal(board, [&] { (void)FindOrCreateCaller(ctx); }, "I/O error [");
  EXPECT_TRUE(OtherProcessCanLock(board.Native("GT\\KAVEL.CTL")));
}

TEST_F(ControlFileTest, FileStaysLockedFromSearchToFinish) {
  WriteCtl(std::string(RevisionText), {Door("ANN LEE")});
  const std::string native = board.Native("GT\\KAVEL.CTL");
  // Shows that the probe can succeed on this file, so that the false below can only come from the
  // lock.
  ASSERT_TRUE(OtherProcessCanLock(native));
  CallerLookup found = FindOrCreateCaller(ctx);
  EXPECT_FALSE(OtherProcessCanLock(native));
  FinishCallerRecord(ctx, found.ControlFile);
  EXPECT_TRUE(OtherProcessCanLock(native));
}

TEST_F(ControlFileTest, NodesStartingTogetherAppendEachNewUserOnce) {
  board.Write("GT\\KAVEL.CTL", "");
  // Four nodes, two callers each: every caller must end with one record.
  const std::vector<std::string> names = {"ANN LEE", "BOB RAY", "CY YOUNG", "DI MOORE"};
  std::vector<pid_t> children;
  for (int node = 0; node < 4; ++node) {
    pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      for (int round = 0; round < 20; ++round) {
        Context child;
        child.session = ctx.session;
        // Pairs the nodes on the same new name. In even rounds nodes 0 and 3 take ANN LEE while 1
        // and 2 take CY YOUNG; in odd rounds nodes 0 and 1 take BOB RAY while 2 and 3 take DI
        // MOORE. Each name thus gets 20 calls from two competing processes.
        child.session.CallerKey = names[(node + round) % 2 == 0 ? node : (node + 1) % 4];
        try {
          CallerLookup found = FindOrCreateCaller(child);
          FinishCallerRecord(child, found.ControlFile);
        } catch (const CallEnding&) {
          code = 1;
        }
      }
      _exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string file = Ctl();
  // A remainder would mean that an append was torn or that two of them overlapped.
  ASSERT_EQ(file.size() % ControlRecordSize, 0u);
  EXPECT_EQ(Decoded(Record(file, 0)).UserName, RevisionText);
  std::map<std::string, int> records;
  int32_t calls = 0;
  for (uint32_t i = 1; i < file.size() / ControlRecordSize; ++i) {
    ControlRecord r = Decoded(Record(file, i));
    ++records[r.UserName];
    calls += r.TimesUsed;
  }
  // Indexing the map adds a missing name with count 0, which fails here. The size check after it
  // is then the one that catches names nobody called with.
  for (const std::string& name : names) EXPECT_EQ(records[name], 1) << name;
  EXPECT_EQ(records.size(), names.size());
  // A new record starts at one use and each later find adds one, so the sum over all records
  // equals the 80 lookups made.
  EXPECT_EQ(calls, 4 * 20);  // no call lost between the nodes
}

TEST_F(ControlFileTest, WriteCallerRecordWritesOnlyTheCallersRecord) {
  WriteCtl(std::string(RevisionText), {Door("ANN LEE"), Door("JOHN DOE")});
  // Before the caller's record is known nothing is written, not even over
  // the header.
  const std::string before = Ctl();
  WriteCallerRecord(ctx);
  EXPECT_EQ(Ctl(), before);

  CallerLookup found = FindOrCreateCaller(ctx);
  FinishCallerRecord(ctx, found.ControlFile);
  // The record number stays in ctx after the finish, so later changes can be written without
  // another search.
  ctx.control.KbDownloaded += 3;
  ctx.control.InDoor = 0;
  WriteCallerRecord(ctx);
  const std::string file = Ctl();
  EXPECT_EQ(Record(file, 0), Record(before, 0));
  EXPECT_EQ(Record(file, 1), Record(before, 1));
  ControlRecord r = Decoded(Record(file, 2));
  EXPECT_EQ(r.KbDownloaded, 3);
  EXPECT_EQ(r.InDoor, 0);

  // A vanished file is no error and is not recreated.
  std::remove(board.Native("GT\\KAVEL.CTL").c_str());
  // ctx still holds record number 2 here, so it is the missing file that makes this call do
  // nothing.
  WriteCallerRecord(ctx);
  EXPECT_FALSE(dos::FileExists("C:\\GT\\KAVEL.CTL"));
}

TEST_F(ControlFileTest, ReadAllRecordsVisitsUsersInFileOrder) {
  WriteCtl(std::string(RevisionText), {Door("ANN LEE"), Door("JOHN DOE"), Door("BOB RAY")});
  std::vector<std::pair<std::string, uint32_t>> seen;
  // The callback gets the record number as well, starting at 1; the header is not passed to it.
  ReadAllRecords(ctx, [&](const ControlRecord& r, uint32_t n) { seen.emplace_back(r.UserName, n); });
  std::vector<std::pair<std::string, uint32_t>> expected = {
      {"ANN LEE", 1}, {"JOHN DOE", 2}, {"BOB RAY", 3}};
  EXPECT_EQ(seen, expected);

  std::remove(board.Native("GT\\KAVEL.CTL").c_str());
  // Unlike WriteCallerRecord, reading ends the door when the file is gone; 2 is DOS's "file not
  // found".
  ExpectFatal(board, [&] { ReadAllRecords(ctx, [](const ControlRecord&, uint32_t) {}); },
              "I/O error [2] on file [C:\\GT\\KAVEL.CTL]");
}

class ConferenceSettingsTest : public ControlFileTest {
 protected:
  // Replaces the base class's SetUp without calling it, so the connect speed is not set in these
  // tests. Conference numbers 1, 5 and 9 sit at indexes 0, 1 and 2, which makes a mix-up of number
  // and index visible.
  void SetUp() override {
    ctx.hostUser.UserStamp = 573741825;
    for (uint16_t n : {1, 5, 9}) {
      Conference c;
      c.Number = n;
      c.Name = "CONF" + std::to_string(n);
      c.ScanMode = 3;
      ctx.conferences.Entries.push_back(c);
    }
  }
  // The file name is the caller's UserStamp in decimal, so it must agree with the value given in
  // SetUp.
  std::string SettingsFile() const { return board.Native("GT\\KAVELUSR\\573741825.CTL"); }
};

TEST_F(ConferenceSettingsTest, SaveWritesOneRecordPerConferenceInTableOrder) {
  MakeUserSettingsDir(ctx);
  ctx.conferences.Entries[0].ScanMode = 1;
  ctx.conferences.Entries[0].SavedLastRead = 40;
  ctx.conferences.Entries[2].ScanMode = 0;
  ctx.conferences.Entries[2].SavedLastRead = 7;
  SaveConferenceSettings(ctx);
  // The encoder takes number, last read and scan mode in that order. Conference 5 was not touched,
  // yet its defaults are written too.
  std::string expected = fixture::EncodeConferenceSetting({1, 40, 1}) +
                         fixture::EncodeConferenceSetting({5, 0, 3}) +
                         fixture::EncodeConferenceSetting({9, 7, 0});
  EXPECT_EQ(ReadFile(SettingsFile()), expected);
}

// A save that runs out of room (a file-size limit in a child process
// stands in for a full data drive) keeps the caller's earlier file whole;
// with room enough the new settings replace it. Nothing is left beside it.
TEST_F(ConferenceSettingsTest, SaveThatCannotWriteEverythingKeepsTheEarlierFile) {
  MakeUserSettingsDir(ctx);
  const std::string earlier = fixture::EncodeConferenceSetting({1, 40, 1}) +
                              fixture::EncodeConferenceSetting({5, 22, 2}) +
                              fixture::EncodeConferenceSetting({9, 7, 0});
  // The child saves the defaults from SetUp, as nothing loaded the earlier file. Each record
  // differs from its earlier one, so a mixture of the two sets cannot pass for either.
  const std::string saved = fixture::EncodeConferenceSetting({1, 0, 3}) +
                            fixture::EncodeConferenceSetting({5, 0, 3}) +
                            fixture::EncodeConferenceSetting({9, 0, 3});
  struct Case {
    rlim_t limit;  // bytes any file may hold
    // Three records of 8 bytes make 24: the limits allow nothing, one record, all but the last
    // byte, and exactly everything.
    bool fits;
  } cases[] = {{0, false}, {8, false}, {23, false}, {24, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    board.Write("GT\\KAVELUSR\\573741825.CTL", earlier);
    pid_t pid = fork();
    if (pid == 0) {
      // By default this signal kills the process. Ignored, it lets the write fail with an error
      // instead, so that the save's own error handling runs.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{c.limit, c.limit};
      // Set in the child only: the hard limit is lowered too, and an ordinary process cannot raise
      // it again.
      setrlimit(RLIMIT_FSIZE, &limit);
      try {
        SaveConferenceSettings(ctx);
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.fits ? 0 : 2) << "a save that failed ends the run";
    EXPECT_EQ(ReadFile(SettingsFile()), c.fits ? saved : earlier);
    std::vector<dos::DirEntry> files;
    ASSERT_EQ(dos::FindFiles("C:\\GT\\KAVELUSR\\*.*", files), dos::Ok);
    // Only the settings file may remain, so a failed save has to clear away whatever it wrote
    // beside it.
    EXPECT_EQ(files.size(), 1u) << files.back().Name;
  }
}

// Killed at any moment while it saves again and again, the file always
// holds one whole set of settings, the one before or the one after.
TEST_F(ConferenceSettingsTest, KilledWhileSavingLeavesTheOldOrTheNewFile) {
  MakeUserSettingsDir(ctx);
  // Thirty more conferences bring the file to 33 records, giving a kill more chance to land in the
  // middle of a save.
  for (uint16_t n = 10; n < 40; ++n) {
    Conference c;
    c.Number = n;
    ctx.conferences.Entries.push_back(c);
  }
  auto settings = [&](uint8_t mode) {
    std::string bytes;
    for (const Conference& c : ctx.conferences.Entries) bytes += fixture::EncodeConferenceSetting({c.Number, 0, mode});
    return bytes;
  };
  const std::string first = settings(1), second = settings(2);
  board.Write("GT\\KAVELUSR\\573741825.CTL", first);
  for (int trial = 0; trial < 25; ++trial) {
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t pid = fork();
    if (pid == 0) {
      // The mode flips between 2 and 1 (3 - 2 = 1, 3 - 1 = 2), so the saves write `second` and
      // `first` in turn. The loop has no exit; only the kill ends it.
      for (uint8_t mode = 2, saves = 0;; mode = static_cast<uint8_t>(3 - mode)) {
        for (Conference& c : ctx.conferences.Entries) c.ScanMode = mode;
        SaveConferenceSettings(ctx);
        // Reports the first finished save, so the parent's kill falls into the repeated saving and
        // not into the child's start.
        if (++saves == 1) (void)!write(started[1], "s", 1);
      }
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read
    // return 0 and the test fail, where it would otherwise wait forever.
    close(started[1]);
    char byte;
    ASSERT_EQ(read(started[0], &byte, 1), 1);
    close(started[0]);
    // Spreads the kills over the first two milliseconds: 0, 397, 794 and so on up to 1985, then
    // 382 for trial 6.
    usleep(static_cast<useconds_t>((trial * 397) % 2000));
    kill(pid, SIGKILL);
    // Waits until the child is really gone, so nothing can still change the file while it is read.
    waitpid(pid, nullptr, 0);
    const std::string now = ReadFile(SettingsFile());
    ASSERT_TRUE(now == first || now == second) << "trial " << trial << ": " << now.size() << " bytes";
  }
}

// The stored order 9, 4, 1 differs from the table's, so entries must be matched by number.
// Conference 5 has no record and keeps mode 3 and last read 0.
TEST_F(ConferenceSettingsTest, LoadCopiesOnlyConferencesTheDoorServes) {
  board.Write("GT\\KAVELUSR\\573741825.CTL",
              fixture::EncodeConferenceSetting({9, 12, 2}) +
                  fixture::EncodeConferenceSetting({4, 99, 0}) +  // not served
                  fixture::EncodeConferenceSetting({1, 30, 0}));
  LoadConferenceSettings(ctx);
  const auto& e = ctx.conferences.Entries;
  EXPECT_EQ(e[0].ScanMode, 0);
  EXPECT_EQ(e[0].SavedLastRead, 30);
  EXPECT_EQ(e[1].ScanMode, 3);
  EXPECT_EQ(e[1].SavedLastRead, 0);
  EXPECT_EQ(e[2].ScanMode, 2);
  EXPECT_EQ(e[2].SavedLastRead, 12);
}

TEST_F(ConferenceSettingsTest, MissingFileKeepsDefaultsAndBadScanModeIsIgnored) {
  LoadConferenceSettings(ctx);
  EXPECT_EQ(ctx.conferences.Entries[1].ScanMode, 3);
  // The record names a served conference, so it is the mode of 200 alone that must keep it from
  // changing the scan mode.
  board.Write("GT\\KAVELUSR\\573741825.CTL", fixture::EncodeConferenceSetting({5, 8, 200}));
  LoadConferenceSettings(ctx);
  EXPECT_EQ(ctx.conferences.Entries[1].ScanMode, 3);
}

// A run killed while it saved leaves <stamp>.N<node> beside the settings;
// the caller's next run, on any node, removes those older than itself and
// leaves what a run still going may be writing, and other callers' files.
TEST_F(ConferenceSettingsTest, LoadRemovesTheCallersCopiesLeftByKilledRuns) {
  MakeUserSettingsDir(ctx);
  // This run is node 1, yet the copy left by node 3 has to go as well: the caller's stamp and the
  // age decide, not the node.
  ctx.session.Host.NodeNumber = 1;
  struct Case {
    const char* name;
    int age;  // seconds before this run started (negative: after)
    bool kept;
  };
  const std::vector<Case> cases = {
      {"573741825.N3", 60, false},
      {"573741825.N1", 3600, false},
      {"573741825.N2", -1, true},
      {"12345.N3", 60, true},
      {"573741825.CTL", 60, true},
  };
  for (const Case& k : cases) {
    const std::string path = board.Native("GT\\KAVELUSR\\" + std::string(k.name));
    board.Write("GT\\KAVELUSR\\" + std::string(k.name), fixture::EncodeConferenceSetting({1, 2, 3}));
    // An age of 60 gives a time one minute before the run began, and -1 gives one second after it,
    // as a run still going would leave.
    const timespec at{ctx.session.RunStarted - k.age, 0};
    const timespec times[2] = {at, at};
    // Has to follow the write, which would otherwise set the file's time to now.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  LoadConferenceSettings(ctx);
  for (const Case& k : cases) {
    EXPECT_EQ(dos::FileExists("C:\\GT\\KAVELUSR\\" + std::string(k.name)), k.kept) << k.name;
  }
}

TEST_F(ConferenceSettingsTest, SettingsDirectoryIsMadeOrTheDoorEnds) {
  MakeUserSettingsDir(ctx);
  EXPECT_TRUE(dos::DirectoryExists("C:\\GT\\KAVELUSR"));
  MakeUserSettingsDir(ctx);  // already there: fine

  // A plain file under the directory's name makes creating it fail, and unlike the second call
  // above there is no directory there to accept.
  board.Write("GT2\\KAVELUSR", "a file in the way");
  ctx.session.Host.DataDir = "C:\\GT2";
  ExpectFatal(board, [&] { MakeUserSettingsDir(ctx); },
              "Cannot create directory [C:\\GT2\\KAVELUSR]");
}

}  // namespace
}  // namespace kavel::test
