// Index probing over hand-made USER_MSG.IDX / USER_MSG.CTL pairs of a few
// slots, built with the fixture library's own index writer.
#include <gtest/gtest.h>

#include <string>

#include "door/data/pointer_index.h"
#include "door/data/user_msg_file.h"
#include "door/records/bytes.h"
#include "fixtures/lib/hashes.h"
#include "fixtures/lib/records.h"
#include "tests/support/msg_board.h"

namespace kavel {
namespace {

// Two different user stamps; a verification for one must refuse records that carry the other.
constexpr uint32_t Ours = 0x1E2D3C4B, Theirs = 0x0A0B0C0D;

// Tests fill the slots and records in memory, then call Open, which writes both files and opens
// them. Changes made in memory after that do not reach the files. The index file has one record
// ahead of its slots, so slot s is file record s + 1.
class PointerIndexTest : public ::testing::Test {
 protected:
  PointerIndexTest() : index(7) {
    b.board.AddConference(1, "General").WriteBase = false;
    b.Write();
    dir = b.board.FindConference(1)->Dir;
    // A blank record 0 comes first, so the first AddRecord returns 2 - 1 = 1, and 0 stays free to
    // mean no record.
    records = fixture::EncodeUserMsg(0, 0, 0, 0, 0);
  }

  // Appends a USER_MSG.CTL record and returns its number.
  uint16_t AddRecord(uint32_t stamp, uint16_t user) {
    records += fixture::EncodeUserMsg(0, 0, stamp, user, 0);
    return static_cast<uint16_t>(records.size() / UserMsgRecordSize - 1);
  }
  fixture::IndexSlot& Slot(uint16_t s) { return index.Slot(s); }

  // Returns void because the ASSERT macros need it. A failed one leaves only this function, and
  // the test body carries on.
  void Open() {
    test::WriteFile(b.Native(dir + "\\USER_MSG.CTL"), records);
    test::WriteFile(b.Native(dir + "\\USER_MSG.IDX"), index.Encode(0));
    ASSERT_EQ(OpenData(b.ctx, ctl, UserMsgRecordSize, dir, KindUserMsgCtl, OpenExisting), dos::Ok);
    ASSERT_EQ(OpenData(b.ctx, idx, IndexRecordSize, dir, KindUserMsgIdx, OpenExisting), dos::Ok);
  }
  // The body runs before the members are destroyed, so the context is still there for closing the
  // files.
  ~PointerIndexTest() override {
    if (ctl.IsOpen()) CloseData(b.ctx, ctl);
    if (idx.IsOpen()) CloseData(b.ctx, idx);
  }

  // The callback reads through the fixture's ctl, so it needs Open first and must not outlive the
  // fixture. A record that cannot be read counts as a mismatch.
  VerifyRecord StampIs(uint32_t stamp) {
    return [this, stamp](uint16_t record) {
      UserMsgEntry e;
      return ReadUserMsgEntry(ctl, record, e) && e.UserStamp == stamp;
    };
  }
  IndexSlot ReadSlot(uint16_t record) {
    uint8_t raw[IndexRecordSize];
    EXPECT_EQ(idx.ReadRecord(record, raw), dos::Ok);
    IndexSlot s;
    DecodeIndexSlot(raw, s);
    return s;
  }

  test::MsgBoard b;
  std::string dir;
  std::string records;
  fixture::HashIndex index;
  DataFile ctl, idx;
};

TEST_F(PointerIndexTest, CollidingKeysAreFoundAlongTheProbePath) {
  // Keys 1 and 8 both start at slot 1 of 7; 8 was placed one step on.
  uint16_t theirs = AddRecord(Theirs, 1), ours = AddRecord(Ours, 8);
  index.Insert(1, theirs);
  int slot = index.Insert(8, ours);
  ASSERT_EQ(slot, 2);
  Open();
  // Slot 1 holds key 1, so the probe for key 8 passes it and finds both key and stamp matching in
  // slot 2.
  IndexHit hit = LookupIndex(b.ctx, idx, 8, StampIs(Ours));
  EXPECT_EQ(hit.Result, ProbeResult::Found);
  EXPECT_EQ(hit.Slot, 3);  // slot 2 is record 3 of the file
  EXPECT_EQ(hit.Entry.Record, ours);
  EXPECT_EQ(LookupIndex(b.ctx, idx, 1, StampIs(Theirs)).Entry.Record, theirs);
}

TEST_F(PointerIndexTest, AFailedVerificationGoesOnAlongThePath) {
  // An older slot of key 8 whose record now holds someone else's stamp.
  uint16_t stale = AddRecord(Theirs, 3), ours = AddRecord(Ours, 8);
  // Both entries have key 8: the stale one takes slot 1, the good one slot 2. The key alone cannot
  // tell them apart, only the stamp check can.
  index.Insert(8, stale);
  index.Insert(8, ours);
  Open();
  IndexHit hit = LookupIndex(b.ctx, idx, 8, StampIs(Ours));
  EXPECT_EQ(hit.Result, ProbeResult::Found);
  EXPECT_EQ(hit.Entry.Record, ours);
  // An unreadable record counts as not verified.
  EXPECT_EQ(LookupIndex(b.ctx, idx, 8, [](uint16_t) { return false; }).Result,
            ProbeResult::NotFound);
}

TEST_F(PointerIndexTest, RemovedSlotsAreResultsOfTheirOwn) {
  struct Case {
    bool removed, disabled;
    ProbeResult result;
  } cases[] = {
      {false, false, ProbeResult::Found},
      {true, false, ProbeResult::Removed},
      {true, true, ProbeResult::RemovedDisabled},
  };
  uint16_t ours = AddRecord(Ours, 5);
  int slot = index.Insert(5, ours);
  Open();
  for (const Case& c : cases) {
    uint8_t raw[IndexRecordSize];
    // Key and record stay the same in each round, so only the two flags can change the result.
    EncodeIndexSlot(IndexSlot{uint8_t(c.removed), uint8_t(c.disabled), 5, ours}, raw);
    ASSERT_EQ(idx.WriteRecord(static_cast<uint32_t>(slot) + 1, raw), dos::Ok);
    EXPECT_EQ(LookupIndex(b.ctx, idx, 5, StampIs(Ours)).Result, c.result);
  }
}

// This is why a removed entry keeps its slot flagged: blanking it would cut off entries placed
// further along the same path.
TEST_F(PointerIndexTest, ANeverUsedSlotEndsTheSearch) {
  // Key 1 sits one step beyond its empty start slot: unreachable.
  uint16_t ours = AddRecord(Ours, 1);
  Slot(2) = {0, 0, 1, ours};
  Open();
  EXPECT_EQ(LookupIndex(b.ctx, idx, 1, StampIs(Ours)).Result, ProbeResult::NotFound);
}

TEST_F(PointerIndexTest, InsertFollowsTheHighByteStepAndReusesOnlyDisabledSlots) {
  // Key 0x0305 over 7 slots: start 3, step 3 (path 3, 6, 2, 5, ...).
  const uint16_t key = 0x0305;
  std::vector<uint16_t> path = index.ProbePath(key);
  ASSERT_EQ(path[0], 3);
  ASSERT_EQ(path[1], 6);
  ASSERT_EQ(path[2], 2);
  Slot(3) = {1, 0, 9, 4};   // removed only: still owned
  Slot(6) = {1, 1, 9, 5};   // removed and disabled: reusable
  uint16_t ours = AddRecord(Ours, key);
  Open();
  EXPECT_EQ(InsertIndex(b.ctx, idx, key, ours), 7);  // slot 6
  IndexSlot s = ReadSlot(7);
  EXPECT_EQ(s.Removed, 0);
  EXPECT_EQ(s.Disabled, 0);
  EXPECT_EQ(s.Key, key);
  EXPECT_EQ(s.Record, ours);
  // The two fours are unrelated: file record 4 is slot 3, and the value 4 is the message record
  // number put there above.
  EXPECT_EQ(ReadSlot(4).Record, 4);  // slot 3 untouched
  // Slot 3 is removed but not blank, so the lookup goes on past it to slot 6.
  EXPECT_EQ(LookupIndex(b.ctx, idx, key, StampIs(Ours)).Entry.Record, ours);
}

TEST_F(PointerIndexTest, AFullIndexHasNoRoomAndNoMatch) {
  // Keys 100 to 106 fill all seven slots, so no blank slot ends the search; it has to stop after
  // going round once.
  for (uint16_t s = 0; s < 7; ++s) Slot(s) = {0, 0, uint16_t(100 + s), uint16_t(1 + s)};
  Open();
  EXPECT_EQ(InsertIndex(b.ctx, idx, 8, 9), 0);
  // The callback accepts every record, so NotFound can only come from the keys.
  EXPECT_EQ(LookupIndex(b.ctx, idx, 8, [](uint16_t) { return true; }).Result,
            ProbeResult::NotFound);
}

TEST_F(PointerIndexTest, AnIndexWithoutSlotsHoldsNothing) {
  Open();
  // Leaves only the record ahead of the slots. With a slot count of zero there is no remainder to
  // take for a start slot.
  ASSERT_EQ(idx.Truncate(IndexRecordSize), dos::Ok);
  EXPECT_EQ(LookupIndex(b.ctx, idx, 3, [](uint16_t) { return true; }).Result,
            ProbeResult::NotFound);
  EXPECT_EQ(InsertIndex(b.ctx, idx, 3, 1), 0);
}

TEST_F(PointerIndexTest, RemoveThenRetire) {
  uint16_t ours = AddRecord(Ours, 5);
  int slot = index.Insert(5, ours);
  Open();
  const uint16_t record = static_cast<uint16_t>(slot + 1);
  // Retire needs a removed slot.
  EXPECT_FALSE(RetireIndexEntry(b.ctx, idx, 5, StampIs(Ours)));
  EXPECT_EQ(ReadSlot(record).Disabled, 0);

  // Returns the message record number the entry pointed to, not the slot; 0 means nothing was
  // removed.
  EXPECT_EQ(RemoveIndexEntry(b.ctx, idx, 5, StampIs(Ours)), ours);
  EXPECT_EQ(ReadSlot(record).Removed, 1);
  EXPECT_EQ(RemoveIndexEntry(b.ctx, idx, 5, StampIs(Ours)), 0);  // removed already

  EXPECT_FALSE(RetireIndexEntry(b.ctx, idx, 5, StampIs(Theirs)));  // not verified
  EXPECT_TRUE(RetireIndexEntry(b.ctx, idx, 5, StampIs(Ours)));
  // Retiring sets a flag but leaves key and record in place; with both flags set, an insert may
  // take the slot.
  IndexSlot s = ReadSlot(record);
  EXPECT_EQ(s.Removed, 1);
  EXPECT_EQ(s.Disabled, 1);
  EXPECT_EQ(s.Key, 5);
  EXPECT_EQ(s.Record, ours);
}

}  // namespace
}  // namespace kavel
