// A board for the menu tests: the minimal host with a mail conference and
// more than thirty conferences in two networks (FN with its own netmail
// conference, IN routed through the default network), John Doe joined to
// thirty of them (1-3, 13-38 and 57). Door code runs in-process on the
// local console; the
// local keys are typed one at a time whenever the door waits for a key, and
// once they run out the clock races ahead, so a test that waits for more
// keys ends in the input time-out at once.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "door/core/context.h"
#include "door/core/fatal_error.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "fixtures/lib/board.h"
#include "tests/support/door_context.h"
#include "tests/support/saved_environment.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

// Conference numbers of the board.
inline constexpr uint16_t General = 1, Sysop = 2, Mail = 3;
inline constexpr uint16_t FirstFn = 10, LastFn = 40;    // 31 conferences, 10 is netmail
inline constexpr uint16_t FirstIn = 50, LastIn = 59;    // 10 conferences
inline constexpr uint16_t BusyConference = 12;       // FN, 120 messages, not joined
inline constexpr uint16_t WelcomeConference = 52;    // IN, has WELCOME.BBS
inline constexpr uint16_t Approval = 55;   // IN, needs the sysop's approval
inline constexpr uint16_t FewMessages = 57;  // IN, 30 messages, joined at 5

class MenuTest : public ::testing::Test {
 public:
  MenuTest();
  ~MenuTest() override;

  void SetEnv(const std::string& name, std::optional<std::string> value);
  void AddPrograms(const std::vector<std::string>& names);
  // The caller of the drop file, logged on now on the local console, and a
  // door user already.
  void CallerIs(const std::string& name);

  // Writes the board on disk (for a run of the built door).
  void WriteBoard();
  // Writes the board and runs the start-up phases; fails the test when the
  // run ended there.
  void Start(const std::string& options = ".");
  // Queues local keys ("\r" is Enter, "\x1b" Esc, "\xff" a redraw request).
  void Keys(const std::string& keys);
  // Runs a menu command; false (and the test fails) when it ended the run.
  template <typename F>
  bool Run(F command) {
    try {
      AsDoorCall(ctx(), command);
    } catch (const DoorExit& e) {
      ADD_FAILURE() << "the run ended with " << e.code << "; screen:\n" << Screen() << "\nlog:\n" << Log();
      return false;
    }
    EXPECT_TRUE(ctx().terminal.LocalKeys.empty() && pending_.empty()) << "keys left over";
    return true;
  }

  Context& ctx() { return *ctx_; }
  Conference& Conf(uint16_t number);
  // Row 1..24 of the local mirror, trailing blanks kept; and all 24 rows.
  std::string Row(int row) const;
  std::string Screen() const;
  std::string Log() const;
  std::string Native(const std::string& dosPath) const { return board.Native(dosPath); }

  // A caller's USER_MSG.CTL record of a conference (John Doe's unless
  // named): LastRead and Pending, none when there is no active record.
  struct HostJoin {
    uint16_t LastRead;
    bool Pending;
  };
  std::optional<HostJoin> HostJoinOf(uint16_t conference, const std::string& caller = "John Doe") const;
  // The caller's KAVELUSR file: scan mode by conference number.
  std::map<uint16_t, ConferenceSetting> SavedSettings() const;
  std::optional<ControlRecord> StoredRecord(const std::string& name) const;

  TempDir root, work, bin;
  fixture::Board board;
  std::string shown;  // the transcript of the local screen

 private:
  std::unique_ptr<Context> ctx_;
  SavedEnvironment saved_;
  std::deque<LocalKey> pending_;  // typed one by one as the door waits
  std::string startDir_;
  int32_t racing_ = 0;
  int idleReads_ = 0;
};

}  // namespace kavel::test
