/*
 * Sets up a host board for in-process menu tests, plays the caller at the local console, and reads
 * back what the door left on disk. The constructor fills the board in memory and points the
 * environment at temporary directories, so a test changes the board before Start or WriteBoard
 * puts it on disk. Start also installs a clock hook, and that hook moves queued keys from pending_
 * to the door, with idleReads_ and racing_ as its state. The file readers open the host's and the
 * door's files afresh on each call, so they show the state at that moment.
 */
#include "tests/menus/menu_board.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "door/core/fatal_error.h"
#include "door/records/text_helpers.h"
#include "door/records/user_msg_record.h"
#include "door/startup/early_phase.h"
#include "door/startup/start_session.h"
#include "door/terminal/activity_log.h"
#include "door/terminal/clock.h"
#include "door/terminal/local_screen.h"
#include "fixtures/lib/board_writer.h"
#include "fixtures/lib/presets.h"
#include "platform/dos.h"
#include "tests/support/call_setup.h"
#include "tests/support/door_context.h"
#include "tests/support/quiet_context.h"

namespace kavel::test {

namespace {

// The caller has to check that a whole record fits after `at`; the pointer holds only as long as
// the string is unchanged.
const uint8_t* Bytes(const std::string& s, size_t at) {
  return reinterpret_cast<const uint8_t*>(s.data() + at);
}

}  // namespace

MenuTest::MenuTest() : board(fixture::MinimalBoard(root.path())) {
  // Taken before door code runs, so that the destructor can go back wherever the test has moved.
  startDir_ = CurrentDir();
  board.Host.NodeNumber = 2;
  CallerIs("John Doe");

  board.AddConference(Mail, "Mail").IsMailBase = true;
  // Both ends count: 10 to 40 gives 31 conferences, and the first of them is the network's netmail
  // conference.
  for (uint16_t n = FirstFn; n <= LastFn; ++n) {
    auto& c = board.AddConference(n, n == FirstFn ? "FN Netmail" : "Fido " + std::to_string(n));
    c.NetId = "FN";
    c.Netmail = n == FirstFn;
  }
  for (uint16_t n = FirstIn; n <= LastIn; ++n)
    board.AddConference(n, "Inter " + std::to_string(n)).NetId = "IN";
  board.Door.DefaultNetwork = "FN";
  board.FindConference(Approval)->NeedsApproval = true;
  for (int i = 0; i < 120; ++i) board.FindConference(BusyConference)->AddMessage("Ann Lee", "All", "Busy");
  for (int i = 0; i < 30; ++i) board.FindConference(FewMessages)->AddMessage("Ann Lee", "All", "Few");
  board.AddFile(board.FindConference(WelcomeConference)->Dir + "\\WELCOME.BBS",
                "Welcome to Inter 52.\r\nPlease be kind.\r\n");

  for (uint16_t n : {General, Sysop, Mail}) board.AddJoin(n, "John Doe", 0);
  // These 26 joins, the three above and FewMessages make thirty. The range starts at 13 because
  // BusyConference, 12, has to stay unjoined.
  for (uint16_t n = 13; n <= 38; ++n) board.AddJoin(n, "John Doe", 0);
  // A pointer at 5 of 30 messages leaves 25 after it.
  board.AddJoin(FewMessages, "John Doe", 5);

  SetEnv(board.DriveVariable(), root.path());
  SetEnv("DOS_DRIVE_D", work.path());
  SetEnv("GTPATH", board.HostDir);
  // PATH holds nothing but the stub directory, so a search finds the stubs and not the machine's
  // own programs; the shell is therefore given by its full path.
  SetEnv("PATH", bin.path());
  SetEnv("COMSPEC", "/bin/sh");
  AddPrograms({"pkzip", "pkunzip", "gsz"});
}

// ctx_ is empty when a test never called Start. The directory is left here, in the body, because
// the temporary directories are members and are destroyed after it.
MenuTest::~MenuTest() {
  if (ctx_) CloseLog(*ctx_);
  if (chdir(startDir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << startDir_;
}

void MenuTest::SetEnv(const std::string& name, std::optional<std::string> value) {
  saved_.Set(name, value);
}

void MenuTest::AddPrograms(const std::vector<std::string>& names) { AddStubPrograms(bin, names); }

// A second call, for another caller, adds a door user and leaves John Doe's entry from the
// constructor in the list.
void MenuTest::CallerIs(const std::string& name) {
  board.Caller(name);
  board.Drop->Connection = "LOCAL";
  board.Drop->LogonTime = LogonTimeNow();
  // A door user already: the first visit's greeting would wait for Enter.
  fixture::DoorUser user;
  // Upper case is the spelling that StoredRecord has to be asked for, as in "JOHN DOE".
  user.Name = UpperText(name);
  board.DoorUsers.push_back(user);
}

void MenuTest::WriteBoard() { fixture::WriteBoard(board); }

void MenuTest::Start(const std::string& options) {
  WriteBoard();
  ctx_ = kavel::test::NewDoorContext();
  Context& c = *ctx_;
  c.session.UsageWaitSeconds = 0;
  ShowTranscript(c, [this](std::string_view text) {
    shown += text;
    idleReads_ = 0;
  });
  c.terminal.ReadClock = [this] {
    // The clock is read while the door waits for a key: the next key is
    // typed then. A wait with none left is a test that expected the
    // command to have ended.
    // A key wait reads the clock again and again without showing
    // anything; every output reads it once, and a key typed in a listing
    // would be taken as a key that stops it.
    auto& keys = ctx_->terminal.LocalKeys;
    // The third clock read in a row without output types one key. The count rises only while
    // LocalKeys is empty, and starts again after each key, so the next one waits for three more
    // quiet reads.
    if (keys.empty() && ++idleReads_ >= 3 && !pending_.empty()) {
      keys.push_back(pending_.front());
      pending_.pop_front();
      idleReads_ = 0;
    } else if (racing_ >= 0 && keys.empty() && pending_.empty()) {
      // Every further read moves the clock 40 seconds on, so ten reads pass for 400 seconds.
      racing_ += 40;
    }
    return LocalDateTime(std::time(nullptr) + (racing_ > 0 ? racing_ : 0));
  };
  racing_ = -1;  // not during start-up
  try {
    AsDoorCall(c, [&] {
      StartSession(c, RunEarlyPhase(c, {options, "D:"}));
    });
  } catch (const DoorExit& e) {
    // FAIL returns from Start at once, so racing_ stays at -1 and the start-up transcript is kept.
    FAIL() << "start-up ended with " << e.code << ":\n" << shown;
  }
  // From here on a wait without keys runs into the time-out, and the transcript holds only what
  // the commands show.
  racing_ = 0;
  shown.clear();
}

void MenuTest::Keys(const std::string& keys) {
  // Without the cast "\xff" would be negative where char is signed, instead of 255.
  for (char k : keys) pending_.push_back(LocalKey{static_cast<unsigned char>(k), false});
}

Conference& MenuTest::Conf(uint16_t number) {
  Conference* c = FindConference(*ctx_, number);
  if (!c) throw std::runtime_error("no conference " + std::to_string(number));
  return *c;
}

std::string MenuTest::Row(int row) const { return ScreenRowText(*ctx_, row - 1); }

std::string MenuTest::Screen() const {
  std::string all;
  for (int r = 1; r <= MirrorRows; ++r) all += Row(r) + "\n";
  return all;
}

std::string MenuTest::Log() const {
  std::string native;
  if (dos::ToNative(LogFileName(*ctx_), native).Failed() || !Exists(native)) return {};
  return ReadFile(native);
}

// An entry counts when it is not free and carries the user's stamp. An unknown conference or user
// and a missing file give none as well.
std::optional<MenuTest::HostJoin> MenuTest::HostJoinOf(uint16_t conference, const std::string& caller) const {
  const fixture::Conference* c = const_cast<fixture::Board&>(board).FindConference(conference);
  const fixture::User* u = board.FindUser(caller);
  if (!c || !u) return std::nullopt;
  std::string path = board.Native(c->Dir + "\\USER_MSG.CTL");
  if (!Exists(path)) return std::nullopt;
  std::string bytes = ReadFile(path);
  // The first record is no user entry and is skipped; a cut-off record at the end is ignored.
  for (size_t at = UserMsgRecordSize; at + UserMsgRecordSize <= bytes.size(); at += UserMsgRecordSize) {
    UserMsgEntry entry;
    DecodeUserMsgEntry(Bytes(bytes, at), entry);
    if (entry.Free == 0 && entry.UserStamp == u->Stamp) return HostJoin{entry.LastRead, entry.Pending != 0};
  }
  return std::nullopt;
}

std::map<uint16_t, ConferenceSetting> MenuTest::SavedSettings() const {
  std::map<uint16_t, ConferenceSetting> out;
  const fixture::User* u = board.FindUser("John Doe");
  std::string path =
      board.Native(board.SharedDir() + "\\KAVELUSR\\" + std::to_string(u->Stamp) + ".CTL");
  if (!Exists(path)) return out;
  std::string bytes = ReadFile(path);
  // This file has no leading record to skip, so reading starts at 0. If a conference number occurs
  // twice, the later record wins.
  for (size_t at = 0; at + ConferenceSettingSize <= bytes.size(); at += ConferenceSettingSize) {
    ConferenceSetting s;
    DecodeConferenceSetting(Bytes(bytes, at), s);
    out[s.ConfNumber] = s;
  }
  return out;
}

std::optional<ControlRecord> MenuTest::StoredRecord(const std::string& name) const {
  std::string path = board.Native(board.SharedDir() + "\\KAVEL.CTL");
  if (!Exists(path)) return std::nullopt;
  std::string bytes = ReadFile(path);
  for (size_t at = ControlRecordSize; at + ControlRecordSize <= bytes.size(); at += ControlRecordSize) {
    ControlRecord r;
    DecodeControlRecord(Bytes(bytes, at), r);
    // The comparison is exact, case included, and the first match is returned.
    if (r.UserName == name) return r;
  }
  return std::nullopt;
}

}  // namespace kavel::test
