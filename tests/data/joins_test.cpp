/*
 * Checks how a caller's membership of a conference is read from and written to the host's files.
 * USER_MSG.CTL holds 16-byte join records, USER_MSG.IDX is a hash index onto them, and the door
 * keeps its own copy of pointers in KAVELUSR under the caller's stamp. A test describes the board
 * in memory, Enter() writes it to disk and opens conference 1, and FindCallerPointer then brings
 * the host's record into the Conference that the join, unjoin and commit calls work on. Many
 * expectations compare raw file bytes, so a stray write shows up as well as a missing one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "door/data/control_file.h"
#include "door/data/joins.h"
#include "door/data/message_base.h"
#include "door/data/user_msg_file.h"
#include "door/records/bytes.h"
#include "fixtures/lib/hashes.h"
#include "platform/dos.h"
#include "tests/support/msg_board.h"
#include "tests/support/user_msg_edit.h"

namespace kavel {
namespace {

using test::MsgBoard;

// The pointer is good only while `s` lives and is not changed; a temporary string lasts to the end
// of the full expression.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Record 0 is the control record, so joins count from 1 and record 2 starts at byte 32. There is
// no bounds check: the test must know that the file is long enough.
UserMsgEntry EntryAt(const std::string& ctl, uint16_t record) {
  UserMsgEntry e;
  DecodeUserMsgEntry(Bytes(ctl) + size_t{record} * UserMsgRecordSize, e);
  return e;
}

// Record 0 of the index is its header, not a slot; the same lack of a bounds check applies.
IndexSlot SlotAt(const std::string& idx, uint16_t record) {
  IndexSlot s;
  DecodeIndexSlot(Bytes(idx) + size_t{record} * IndexRecordSize, s);
  return s;
}

// The index record holding `key`, found by scanning every slot.
uint16_t RecordOfKey(const std::string& idx, uint16_t key) {
  // The scan starts at 1 to pass over the header, which also leaves 0 free to mean "not found". A
  // slot whose Record is 0 is empty. Removed and Disabled are not looked at, so a retired slot is
  // still found, and the first match wins.
  for (uint16_t r = 1; r * IndexRecordSize < idx.size(); ++r)
    if (SlotAt(idx, r).Key == key && SlotAt(idx, r).Record != 0) return r;
  return 0;
}

// A board with conference 1 "General" holding messages `low`+1 .. `high`,
// and users John Doe (the caller), Ann Lee, Bob Ray and Cy Tam.
struct JoinBoard {
  // Builds the board in memory only, so a test can still add joins or change the conference before
  // Enter(). With `low` 10 and `high` 30 it adds 20 messages, numbered 11 to 30, and the base
  // opens with Low 10 and High 30.
  void Board(uint16_t low = 0, uint16_t high = 120) {
    for (const char* name : {"John Doe", "Ann Lee", "Bob Ray", "Cy Tam"}) b.board.AddUser(name);
    auto& c = b.board.AddConference(1, "General");
    c.BaseNumber = static_cast<int16_t>(low);
    for (int n = low + 1; n <= high; ++n) c.AddMessage("Ann Lee", "All", "S");
    gen = &c;
  }
  // Call this after the fixture is complete, because b.Write() puts it on disk and later changes
  // to it would not get there. Opening the base sets Low and High, which the pointers are clamped
  // to. State is still NotJoined on return, even when the host's files list the caller, until
  // FindCallerPointer runs.
  Conference& Enter() {
    b.Write();
    MakeUserSettingsDir(b.ctx);
    b.Caller("John Doe");
    Conference& conf = b.Enter(1);
    OpenConferenceBase(b.ctx, conf);
    return conf;
  }
  std::string Ctl() { return b.File(gen->Dir + "\\USER_MSG.CTL"); }
  std::string Idx() { return b.File(gen->Dir + "\\USER_MSG.IDX"); }
  uint16_t Number(const char* name) { return b.board.FindUser(name)->Number; }
  uint32_t Stamp(const char* name) { return b.board.FindUser(name)->Stamp; }
  // The file is named after the caller's stamp in decimal. The result is empty while the file does
  // not exist, which the draft test uses to show that nothing is in place yet.
  std::string Settings() {
    return b.File(b.board.HostDir + "\\KAVELUSR\\" + std::to_string(Stamp("John Doe")) + ".CTL");
  }

  MsgBoard b;
  // Not owned: it points into b.board and is null until Board() has run. Some tests use it after
  // adding a second conference, so it relies on the fixture keeping earlier conferences where they
  // are.
  fixture::Conference* gen = nullptr;
};

// The inherited board serves tests with a single scenario. Tests that loop over cases make a fresh
// JoinBoard for each, because joins and unjoins change the files and the counts.
class JoinsTest : public ::testing::Test, public JoinBoard {};

TEST_F(JoinsTest, FindCallerPointerTurnsTheHostRecordIntoStateAndPointers) {
  struct Case {
    uint16_t lastRead;
    bool pending, unjoined, indexed;
    uint8_t state;
    uint16_t pointer;
    uint16_t joinedCount;
  } cases[] = {
      {25, false, false, true, Joined, 25, 1},
      {40, false, false, true, Joined, 30, 1},      // above High
      {3, false, false, true, Joined, 10, 1},       // below Low
      {25, true, false, true, JoinPending, 25, 0},  // pending joins are not counted
      {25, false, true, true, NotJoined, 0, 0},     // left the conference
      {25, false, false, false, NotJoined, 0, 0},   // no index entry
  };
  for (const Case& k : cases) {
    JoinBoard t;
    t.Board(10, 30);
    // Ann Lee takes record 1, so John Doe's is 2; a search that stopped at the first record would
    // give the wrong pointer and record number.
    t.b.board.AddJoin(1, "Ann Lee", 7);
    fixture::Join& j = t.b.board.AddJoin(1, "John Doe", k.lastRead);
    j.Pending = k.pending;
    j.Unjoined = k.unjoined;
    j.Indexed = k.indexed;
    Conference& conf = t.Enter();
    EXPECT_EQ(FindCallerPointer(t.b.ctx, conf), dos::Ok);
    SCOPED_TRACE(testing::Message() << "last read " << k.lastRead << " pending " << k.pending
                                    << " unjoined " << k.unjoined << " indexed " << k.indexed);
    EXPECT_EQ(conf.State, k.state);
    EXPECT_EQ(conf.LastRead, k.pointer);
    // Both pointers start out equal, so a commit with nothing newly read sees no change to write.
    EXPECT_EQ(conf.NewLastRead, k.pointer);
    EXPECT_EQ(t.b.ctx.conferences.JoinedCount, k.joinedCount);
    if (k.state != NotJoined) {
      EXPECT_EQ(conf.UserMsgRecord, 2);
    }
  }
}

TEST_F(JoinsTest, FindCallerPointerCreatesMissingCallerFiles) {
  Board();
  Conference& conf = Enter();
  // The files are removed after Enter(), since that call is what wrote them.
  std::filesystem::remove(b.Native(gen->Dir + "\\USER_MSG.CTL"));
  std::filesystem::remove(b.Native(gen->Dir + "\\USER_MSG.IDX"));
  EXPECT_EQ(FindCallerPointer(b.ctx, conf), dos::Ok);
  EXPECT_EQ(conf.State, NotJoined);
  // A new control file is just record 0, with no joins.
  EXPECT_EQ(Ctl(), std::string(16, '\0'));
  // One header and 503 empty slots of 6 bytes, 3024 bytes in all.
  EXPECT_EQ(Idx(), std::string(504 * 6, '\0'));
  std::string log = b.Log();
  size_t ctl = log.find("Creating [" + gen->Dir + "\\USER_MSG.CTL]");
  size_t idx = log.find("Creating [" + gen->Dir + "\\USER_MSG.IDX]");
  ASSERT_NE(ctl, std::string::npos) << log;
  ASSERT_NE(idx, std::string::npos) << log;
  EXPECT_LT(ctl, idx);

  // An existing USER_MSG.CTL leaves the index as it is.
  test::WriteFile(b.Native(gen->Dir + "\\USER_MSG.IDX"), std::string(7 * 6, '\0'));
  // A second creation would bring the index back to 504 records; finding 7 proves it was left
  // alone.
  EXPECT_EQ(FindCallerPointer(b.ctx, conf), dos::Ok);
  EXPECT_EQ(Idx().size(), 7u * 6);
}

TEST_F(JoinsTest, FindCallerPointerReturnsOpenFailures) {
  Board();
  Conference& conf = Enter();
  // A missing file is created, but a missing directory is not: the DOS error comes back to the
  // caller of the function.
  conf.Directory = gen->Dir + "\\NOWHERE";
  EXPECT_EQ(FindCallerPointer(b.ctx, conf), dos::PathNotFound);
  EXPECT_EQ(conf.State, NotJoined);
}

TEST_F(JoinsTest, AJoinAppendsARecordAndIndexesIt) {
  Board(0, 120);
  b.board.AddJoin(1, "Ann Lee", 100);
  Conference& conf = Enter();
  // The new pointer is High minus this offset: 120 - 50 = 70, so the caller starts with the last
  // 50 messages unread.
  b.ctx.control.JoinOffset = 50;

  EXPECT_TRUE(JoinConference(b.ctx, conf));

  EXPECT_EQ(conf.State, Joined);
  EXPECT_EQ(conf.LastRead, 70);
  EXPECT_EQ(conf.NewLastRead, 70);
  EXPECT_EQ(conf.SavedLastRead, 70);
  EXPECT_EQ(conf.ScanMode, 3);
  EXPECT_EQ(conf.UserMsgRecord, 2);
  EXPECT_EQ(b.ctx.conferences.JoinedCount, 1);
  std::string ctl = Ctl();
  ASSERT_EQ(ctl.size(), 3u * 16);
  std::string expected(16, '\0');
  // The record expected for a new join: byte 0 is the free flag and stays 0, the last read number
  // is the word at 1, the stamp the dword at 5 and the user number the word at 9. The other bytes
  // are zero.
  PutWord(reinterpret_cast<uint8_t*>(expected.data()), 1, 70);
  PutDword(reinterpret_cast<uint8_t*>(expected.data()), 5, Stamp("John Doe"));
  PutWord(reinterpret_cast<uint8_t*>(expected.data()), 9, Number("John Doe"));
  EXPECT_EQ(ctl.substr(32), expected);
  std::string idx = Idx();
  EXPECT_EQ(GetWord(Bytes(idx), 2), 2);  // highest record number
  uint16_t slot = RecordOfKey(idx, Number("John Doe"));
  ASSERT_NE(slot, 0);
  EXPECT_EQ(SlotAt(idx, slot).Record, 2);

  // What the door shows, logs and saves.
  EXPECT_NE(b.shown.find("Joined conference (1) General"), std::string::npos) << b.shown;
  EXPECT_NE(b.Log().find("Joined conference (1) General"), std::string::npos);
  std::string settings = Settings();
  // One conference makes one 8-byte record: its number at 0, the saved pointer at 2 and the scan
  // mode at 4.
  ASSERT_EQ(settings.size(), 8u);
  EXPECT_EQ(GetWord(Bytes(settings), 0), 1);
  EXPECT_EQ(GetWord(Bytes(settings), 2), 70);
  EXPECT_EQ(settings[4], 3);

  // The caller is found again at the next start-up.
  Conference again = conf;
  // The copy is cleared so that the values checked below can come only from the files.
  again.State = NotJoined;
  again.LastRead = again.NewLastRead = 0;
  EXPECT_EQ(FindCallerPointer(b.ctx, again), dos::Ok);
  EXPECT_EQ(again.State, Joined);
  EXPECT_EQ(again.LastRead, 70);
}

TEST_F(JoinsTest, TheJoinOffsetIsClampedToTheBase) {
  struct Case {
    uint16_t low, high, offset, pointer;
  } cases[] = {
      {0, 120, 50, 70},
      {10, 30, 50, 10},  // High below the offset: 0, raised to Low
      {0, 50, 50, 0},
      {5, 40, 0, 40},
  };
  for (const Case& k : cases) {
    JoinBoard t;
    t.Board(k.low, k.high);
    Conference& conf = t.Enter();
    // The numbers are unsigned 16-bit values, so 30 - 50 must become 0 rather than wrap to 65516;
    // Low then lifts it to 10. With offset 0 the pointer is High itself, and there is nothing left
    // to read.
    t.b.ctx.control.JoinOffset = k.offset;
    ASSERT_TRUE(JoinConference(t.b.ctx, conf));
    EXPECT_EQ(conf.LastRead, k.pointer) << k.low << ".." << k.high << " offset " << k.offset;
    EXPECT_EQ(conf.SavedLastRead, k.pointer);
    EXPECT_EQ(EntryAt(t.Ctl(), conf.UserMsgRecord).LastRead, k.pointer);
  }
}

TEST_F(JoinsTest, AJoinReusesTheFirstFreeRecordAndRetiresItsFormerSlot) {
  Board();
  b.board.AddJoin(1, "Ann Lee", 5);
  // Records 2 and 3 are both free, so the test can tell that the lower one is taken.
  b.board.AddJoin(1, "Bob Ray", 6).Unjoined = true;
  b.board.AddJoin(1, "Cy Tam", 7).Unjoined = true;
  Conference& conf = Enter();
  const std::string idxBefore = Idx();
  const uint16_t bobSlot = RecordOfKey(idxBefore, Number("Bob Ray"));
  const uint16_t cySlot = RecordOfKey(idxBefore, Number("Cy Tam"));
  ASSERT_EQ(SlotAt(idxBefore, bobSlot).Removed, 1);

  ASSERT_TRUE(JoinConference(b.ctx, conf));

  EXPECT_EQ(conf.UserMsgRecord, 2);  // Bob's record
  std::string ctl = Ctl();
  // Still the control record and three joins: a reused record must not make the file grow.
  EXPECT_EQ(ctl.size(), 4u * 16);
  UserMsgEntry e = EntryAt(ctl, 2);
  EXPECT_EQ(e.Free, 0);
  EXPECT_EQ(e.UserStamp, Stamp("John Doe"));
  EXPECT_EQ(e.UserNumber, Number("John Doe"));
  EXPECT_EQ(EntryAt(ctl, 3).Free, 1);  // Cy's free record untouched
  std::string idx = Idx();
  // Bob's old slot points at record 2, which now belongs to John Doe, so it is disabled. Cy's slot
  // stays as it was because record 3 was not reused.
  EXPECT_EQ(SlotAt(idx, bobSlot).Disabled, 1);
  EXPECT_EQ(SlotAt(idx, cySlot).Disabled, 0);
  EXPECT_EQ(GetWord(Bytes(idx), 2), 3);  // record count minus 1
}

TEST_F(JoinsTest, ARejoinTakesBackTheCallersOwnRecord) {
  // Ann's free record comes first; John's own old slot would still verify
  // against his free record and hide any new slot further on the path.
  Board();
  b.board.AddJoin(1, "Ann Lee", 5).Unjoined = true;
  b.board.AddJoin(1, "John Doe", 6);
  Conference& conf = Enter();
  // This sets State to Joined; without it the unjoin would be refused.
  ASSERT_EQ(FindCallerPointer(b.ctx, conf), dos::Ok);
  ASSERT_TRUE(UnjoinConference(b.ctx, conf));
  ASSERT_TRUE(JoinConference(b.ctx, conf));
  // Record 1 is free and comes first, yet record 2 is taken: the caller's own freed record goes
  // before the first-free rule.
  EXPECT_EQ(conf.UserMsgRecord, 2);
  EXPECT_EQ(EntryAt(Ctl(), 1).Free, 1);  // Ann's record still free

  Conference again = conf;
  again.State = NotJoined;
  ASSERT_EQ(FindCallerPointer(b.ctx, again), dos::Ok);
  EXPECT_EQ(again.State, Joined);
  EXPECT_EQ(again.UserMsgRecord, 2);
}

TEST_F(JoinsTest, ApprovalIsNeededByCallersButNotByTheSysop) {
  for (bool sysop : {false, true}) {
    JoinBoard t;
    t.Board();
    // Set before Enter(), which writes the fixture to disk.
    t.gen->NeedsApproval = true;
    Conference& conf = t.Enter();
    t.b.ctx.board.IsSysop = sysop;
    ASSERT_TRUE(JoinConference(t.b.ctx, conf));
    EXPECT_EQ(conf.State, sysop ? Joined : JoinPending) << sysop;
    EXPECT_EQ(EntryAt(t.Ctl(), conf.UserMsgRecord).Pending, sysop ? 0 : 1);
    // A pending join does not raise the count, the same rule that FindCallerPointer follows when
    // it reads one.
    EXPECT_EQ(t.b.ctx.conferences.JoinedCount, sysop ? 1 : 0);
  }
}

TEST_F(JoinsTest, AJoinOfAJoinedCallerChangesNothing) {
  Board();
  b.board.AddJoin(1, "John Doe", 9);
  Conference& conf = Enter();
  const std::string ctl = Ctl(), idx = Idx();

  // Joined in the host's files only: nothing shown.
  EXPECT_FALSE(JoinConference(b.ctx, conf));
  // The refusal does not bring State into line with the files; that is left to FindCallerPointer.
  EXPECT_EQ(conf.State, NotJoined);
  EXPECT_EQ(b.shown, "");

  conf.State = Joined;
  EXPECT_FALSE(JoinConference(b.ctx, conf));
  EXPECT_NE(b.shown.find("SORRY: You are already joined to conference (1) General"),
            std::string::npos)
      << b.shown;
  EXPECT_EQ(Ctl(), ctl);
  EXPECT_EQ(Idx(), idx);
}

TEST_F(JoinsTest, AnUnjoinFreesTheRecordAndRemovesTheSlot) {
  Board();
  b.board.AddJoin(1, "Ann Lee", 5);
  b.board.AddJoin(1, "John Doe", 25);
  Conference& conf = Enter();
  // Bytes the door does not define stay as they were.
  std::string raw = Ctl();
  raw[32 + 3] = '\x11';
  raw[32 + 13] = '\x22';
  // Patched after Enter() so that the fixture's own write does not undo it. Both bytes are in
  // record 2, John Doe's.
  test::WriteFile(b.Native(gen->Dir + "\\USER_MSG.CTL"), raw);
  ASSERT_EQ(FindCallerPointer(b.ctx, conf), dos::Ok);
  ASSERT_EQ(b.ctx.conferences.JoinedCount, 1);

  EXPECT_TRUE(UnjoinConference(b.ctx, conf));

  EXPECT_EQ(conf.State, NotJoined);
  EXPECT_EQ(b.ctx.conferences.JoinedCount, 0);
  std::string after = Ctl();
  std::string expected = raw;
  // Byte 0, the free flag, is the sole change. Pointer, stamp and user number remain in the freed
  // record, which lets a later join recognise it as the caller's own.
  expected[32] = 1;
  EXPECT_EQ(after, expected);
  std::string idx = Idx();
  uint16_t slot = RecordOfKey(idx, Number("John Doe"));
  // An unjoin marks the slot Removed. Disabled is a separate step, taken when another caller's
  // join reuses the record.
  EXPECT_EQ(SlotAt(idx, slot).Removed, 1);
  EXPECT_EQ(SlotAt(idx, slot).Disabled, 0);
  EXPECT_NE(b.shown.find("Unjoined conference (1) General"), std::string::npos) << b.shown;
  EXPECT_NE(b.Log().find("Unjoined conference (1) General"), std::string::npos);
  EXPECT_EQ(Settings().size(), 8u);

  // Not in the host's files any more: nothing changes, nothing is shown.
  b.shown.clear();
  conf.State = Joined;
  EXPECT_FALSE(UnjoinConference(b.ctx, conf));
  EXPECT_EQ(b.shown, "");
  EXPECT_EQ(Ctl(), after);
}

TEST_F(JoinsTest, UnjoinsThatAreRefused) {
  struct Case {
    uint8_t state;
    bool mail, sysop;
    const char* message;
  } cases[] = {
      {NotJoined, false, false, "SORRY: You are not joined to conference (1) General"},
      {Joined, true, false, "SORRY: You are not authorised to unjoin conference (1) General"},
      {Joined, false, true, "SORRY: You are not authorised to unjoin conference (1) General"},
  };
  for (const Case& k : cases) {
    JoinBoard t;
    t.Board();
    // The host lists the caller as joined in every case, so the first refusal comes from State and
    // the other two from the conference's role.
    t.b.board.AddJoin(1, "John Doe", 9);
    Conference& conf = t.Enter();
    const std::string ctl = t.Ctl();
    conf.State = k.state;
    // Conference 1 becomes the mail conference or, below, the sysop conference; either role blocks
    // an unjoin.
    if (k.mail) t.b.ctx.conferences.MailConference = 1;
    if (k.sysop) t.b.ctx.conferences.SysopConference = 1;
    EXPECT_FALSE(UnjoinConference(t.b.ctx, conf));
    EXPECT_NE(t.b.shown.find(k.message), std::string::npos) << t.b.shown;
    EXPECT_EQ(conf.State, k.state);
    EXPECT_EQ(t.Ctl(), ctl);
  }
}

TEST_F(JoinsTest, UnjoiningAPendingJoinKeepsTheJoinedCount) {
  Board();
  b.board.AddJoin(1, "Ann Lee", 5);
  b.board.AddJoin(1, "John Doe", 9).Pending = true;
  Conference& conf = Enter();
  ASSERT_EQ(FindCallerPointer(b.ctx, conf), dos::Ok);
  ASSERT_EQ(conf.State, JoinPending);
  b.ctx.conferences.JoinedCount = 3;  // other conferences
  // The pending join was not counted when it was read, so taking one off here would leave 2 and
  // lose one of the others.
  EXPECT_TRUE(UnjoinConference(b.ctx, conf));
  EXPECT_EQ(b.ctx.conferences.JoinedCount, 3);
}

TEST_F(JoinsTest, WriteHostPointerMovesOnlyTheCallersOwnPointer) {
  Board();
  b.board.AddJoin(1, "Ann Lee", 5);
  b.board.AddJoin(1, "John Doe", 9);
  Conference& conf = Enter();
  ASSERT_EQ(FindCallerPointer(b.ctx, conf), dos::Ok);
  std::string before = Ctl();
  // Two different bytes show the order on disk: 0x34 at offset 33, then 0x12 at 34. The value is
  // 4660, far above High 120, and is written as it stands: clamping happens when a pointer is
  // read, not here.
  conf.LastRead = 0x1234;
  EXPECT_TRUE(WriteHostPointer(b.ctx, conf));
  std::string after = Ctl();
  std::string expected = before;
  expected[32 + 1] = 0x34;
  expected[32 + 2] = 0x12;
  EXPECT_EQ(after, expected);

  // The record went to another caller after an unjoin elsewhere.
  conf.UserMsgRecord = 1;
  EXPECT_FALSE(WriteHostPointer(b.ctx, conf));
  EXPECT_EQ(Ctl(), after);
}

TEST_F(JoinsTest, CommitPointersWritesChangedPointersAndSavesThePrevious) {
  Board(0, 120);
  b.board.AddJoin(1, "John Doe", 10);
  auto& tech = b.board.AddConference(2, "Tech");
  b.board.AddJoin(2, "John Doe", 22);
  b.Write();
  MakeUserSettingsDir(b.ctx);
  b.Caller("John Doe");
  Conference& one = b.Enter(1);
  Conference& two = b.Enter(2);
  for (Conference* c : {&one, &two}) {
    OpenConferenceBase(b.ctx, *c);
    ASSERT_EQ(FindCallerPointer(b.ctx, *c), dos::Ok);
  }
  one.NewLastRead = 15;
  // Memory says 20 and the file 22, so a commit that wrote unchanged pointers would betray itself
  // by leaving 20 there.
  two.LastRead = two.NewLastRead = 20;  // unchanged; the host still says 22

  // With false the pointers move from 10 to 15 but no copy of the old ones is kept: SavedLastRead
  // stays 0 and no settings file appears.
  EXPECT_EQ(CommitPointers(b.ctx, false), dos::Ok);
  EXPECT_EQ(one.LastRead, 15);
  EXPECT_EQ(one.SavedLastRead, 0);
  EXPECT_EQ(EntryAt(Ctl(), one.UserMsgRecord).LastRead, 15);
  EXPECT_FALSE(dos::FileExists(b.board.HostDir + "\\KAVELUSR\\" +
                               std::to_string(Stamp("John Doe")) + ".CTL"));

  one.NewLastRead = 40;
  EXPECT_EQ(CommitPointers(b.ctx, true), dos::Ok);
  // The copy takes LastRead before the commit replaces it: 15 is saved, then 40 becomes current.
  // Conference 2 did not move, but its 20 is saved too, so the copy covers both.
  EXPECT_EQ(one.SavedLastRead, 15);
  EXPECT_EQ(one.LastRead, 40);
  EXPECT_EQ(two.SavedLastRead, 20);
  EXPECT_EQ(EntryAt(Ctl(), one.UserMsgRecord).LastRead, 40);
  std::string techCtl = b.File(tech.Dir + "\\USER_MSG.CTL");
  EXPECT_EQ(EntryAt(techCtl, two.UserMsgRecord).LastRead, 22);
  std::string settings = Settings();
  // Two records of 8 bytes; the saved pointer of the second is at 8 + 2 = 10.
  ASSERT_EQ(settings.size(), 16u);
  EXPECT_EQ(GetWord(Bytes(settings), 2), 15);
  EXPECT_EQ(GetWord(Bytes(settings), 8 + 2), 20);
  EXPECT_NE(b.shown.find("Saving last read pointers..."), std::string::npos);
}

// The saved copy drafted ahead (while the packet went out) takes the old
// one's place at the commit when it holds what the commit writes; a draft
// of pointers that moved since is not used, and one that is dropped
// leaves nothing behind.
TEST(JoinsDraft, ADraftOfTheSavedPointersIsPutInPlaceOnlyWhenItIsWhatTheCommitWrites) {
  struct Case {
    const char* what;
    bool moveAfterDraft;  // LastRead changes between the draft and the commit
    bool commit;          // else the draft is dropped (the transfer failed)
  } cases[] = {{"as drafted", false, true}, {"pointers moved since", true, true}, {"dropped", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    JoinBoard j;
    j.Board(0, 50);
    j.b.board.AddJoin(1, "John Doe", 10);
    Conference& one = j.Enter();
    ASSERT_EQ(FindCallerPointer(j.b.ctx, one), dos::Ok);
    const std::string dir = j.b.Native(j.b.board.HostDir + "\\KAVELUSR");
    {
      // The inner block ends the draft's life before the files are counted below. A draft that was
      // not put in place must have removed its own file by then.
      SettingsDraft draft = DraftSavedPointers(j.b.ctx);
      ASSERT_TRUE(draft.Ready());
      EXPECT_TRUE(j.Settings().empty()) << "not in place before the commit";
      // The draft holds 10. Once LastRead is 12 the commit has to save 12, so using the draft
      // would put back an outdated pointer.
      if (k.moveAfterDraft) one.LastRead = 12;
      one.NewLastRead = 30;
      if (k.commit) {
        EXPECT_EQ(CommitPointers(j.b.ctx, true, &draft), dos::Ok);
      }
    }
    if (k.commit) {
      const std::string written = j.Settings();
      ASSERT_EQ(written.size(), 8u);
      // The saved value is the pointer from before the commit, not the 30 it moves to.
      EXPECT_EQ(GetWord(Bytes(written), 2), k.moveAfterDraft ? 12 : 10);
      EXPECT_EQ(one.SavedLastRead, k.moveAfterDraft ? 12 : 10);
      EXPECT_EQ(one.LastRead, 30);
    }
    size_t files = 0;
    // After a commit the settings file is the one file left, whether the draft was used or not; a
    // dropped draft leaves the directory empty.
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, k.commit ? 1u : 0u) << "the draft's own file is gone";
  }
}

// A pointer the host no longer keeps for the caller (another node unjoined
// them) is not written, and the caller and the log are told so, after the
// pointers that were saved.
TEST_F(JoinsTest, CommitPointersWarnsOfAPointerItCouldNotWrite) {
  Board(0, 120);
  auto& tech = b.board.AddConference(2, "Tech");
  // Without messages High would be 0, and FindCallerPointer would clamp the pointer of 10 down to
  // 0.
  for (int n = 1; n <= 40; ++n) tech.AddMessage("Ann Lee", "All", "T");
  for (uint16_t n : {1, 2}) b.board.AddJoin(n, "John Doe", 10);
  Conference& one = Enter();
  Conference& two = b.Enter(2);
  OpenConferenceBase(b.ctx, two);
  for (Conference* c : {&one, &two}) ASSERT_EQ(FindCallerPointer(b.ctx, *c), dos::Ok);
  // Freed after FindCallerPointer, so the door still remembers the record number, as it would when
  // another node acts in the middle of a session.
  test::FreeUserMsgRecord(b.Native(gen->Dir + "\\USER_MSG.CTL"), one.UserMsgRecord);
  one.NewLastRead = 15;
  two.NewLastRead = 30;
  b.ctx.session.Opt.LogEnabled = true;
  b.shown.clear();

  // A pointer that cannot be written is no error for the commit: it goes on to conference 2 and
  // returns Ok, with a warning for conference 1.
  EXPECT_EQ(CommitPointers(b.ctx, false), dos::Ok);
  EXPECT_EQ(EntryAt(Ctl(), one.UserMsgRecord).LastRead, 10);
  EXPECT_EQ(EntryAt(b.File(tech.Dir + "\\USER_MSG.CTL"), two.UserMsgRecord).LastRead, 30);
  const size_t saving = b.shown.find("Saving last read pointers...");
  const size_t warning = b.shown.find("WARNING: Last read pointer for conference (1) General not saved");
  ASSERT_NE(saving, std::string::npos) << b.shown;
  ASSERT_NE(warning, std::string::npos) << b.shown;
  EXPECT_LT(saving, warning);
  EXPECT_EQ(b.shown.find("(2) Tech not saved"), std::string::npos) << b.shown;
  // The log line also names the file, which the text shown to the caller does not have to.
  EXPECT_NE(b.Log().find("Last read pointer for conference (1) General not saved in [" + one.Directory +
                         "\\USER_MSG.CTL]"),
            std::string::npos)
      << b.Log();
}

// The copy R)ecover returns to is written before any pointer moves: when
// it cannot be written the commit changes nothing and says why.
TEST_F(JoinsTest, CommitPointersThatCannotSaveTheCopyMovesNothing) {
  struct Case {
    const char* what;
    dos::Result error;
  };
  for (const Case& k : {Case{"no settings directory", dos::PathNotFound}, Case{"a directory in the copy's place", dos::AccessDenied}}) {
    SCOPED_TRACE(k.what);
    JoinBoard j;
    j.Board(0, 120);
    j.b.board.AddJoin(1, "John Doe", 10);
    Conference& conf = j.Enter();
    ASSERT_EQ(FindCallerPointer(j.b.ctx, conf), dos::Ok);
    const std::string dir = j.b.Native(j.b.board.HostDir + "\\KAVELUSR");
    if (k.error == dos::PathNotFound) {
      std::filesystem::remove_all(dir);
    } else {
      // The directory takes the .N0 name while .CTL stays free, and the commit still fails: the
      // copy is first written under .N0.
      std::filesystem::create_directories(dir + "/" + std::to_string(j.Stamp("John Doe")) + ".N0");
    }
    // Saved 4, current 10 and new 30 all differ, so a pointer that moved in spite of the failure
    // cannot go unnoticed.
    conf.SavedLastRead = 4;
    conf.NewLastRead = 30;
    const std::string before = j.Ctl();

    EXPECT_EQ(CommitPointers(j.b.ctx, true), k.error);
    EXPECT_EQ(j.Ctl(), before);
    EXPECT_EQ(conf.LastRead, 10);
    EXPECT_EQ(conf.NewLastRead, 30) << "the packet's pointers are kept for another try";
    EXPECT_EQ(conf.SavedLastRead, 4);
  }
}

TEST_F(JoinsTest, JoinRecordsOfTheGroupFile) {
  struct Case {
    std::string group;
    std::vector<std::pair<uint32_t, uint16_t>> before;  // existing records
    size_t expectedRecord;                              // where the caller lands; npos: none
  } cases[] = {
      {"", {}, std::string::npos},
      {"TECH", {}, 0},
      {"TECH", {{0x1111, 2}, {0, 0}, {0x3333, 3}}, 1},  // the first free record
      {"TECH", {{0x1111, 2}}, 1},                      // appended
  };
  for (const Case& k : cases) {
    JoinBoard t;
    t.Board();
    t.gen->Group = k.group;
    // This otherwise unused file makes the JOINS directory exist before the join needs it.
    t.b.board.AddFile(t.b.board.HostDir + "\\JOINS\\KEEP.TXT", "");
    Conference& conf = t.Enter();
    // Switched on for the case without a group too, so the empty group name is what keeps the file
    // from being made there.
    t.b.ctx.session.HostFileDatabase = true;
    std::string file = t.b.board.HostDir + "\\JOINS\\TECH.CTL";
    std::string before;
    for (auto [stamp, user] : k.before) {
      std::string r(8, '\0');
      PutDword(reinterpret_cast<uint8_t*>(r.data()), 0, stamp);
      PutWord(reinterpret_cast<uint8_t*>(r.data()), 4, user);
      before += r;
    }
    // With no earlier records the file is left absent, and the join has to create it.
    if (!k.before.empty()) test::WriteFile(t.b.Native(file), before);
    ASSERT_TRUE(JoinConference(t.b.ctx, conf));
    if (k.expectedRecord == std::string::npos) {
      EXPECT_FALSE(dos::FileExists(file));
      continue;
    }
    std::string after = t.b.File(file);
    ASSERT_GE(after.size(), (k.expectedRecord + 1) * 8);
    // A group record is 8 bytes: the stamp at 0, the user number at 4 and a zero word at 6. A zero
    // stamp and number mark a free one.
    const uint8_t* r = Bytes(after) + k.expectedRecord * 8;
    EXPECT_EQ(GetDword(r, 0), t.Stamp("John Doe"));
    EXPECT_EQ(GetWord(r, 4), t.Number("John Doe"));
    EXPECT_EQ(GetWord(r, 6), 0);
    // Filling the free record 1 keeps three records, 24 bytes; appending to a single record grows
    // the file from 8 to 16.
    EXPECT_EQ(after.size(), std::max(before.size(), (k.expectedRecord + 1) * 8));

    // Listed once only.
    AddJoinRecord(t.b.ctx, conf);
    // The repeated call finds the caller's record and writes nothing.
    EXPECT_EQ(t.b.File(file), after);
  }
}

}  // namespace
}  // namespace kavel
