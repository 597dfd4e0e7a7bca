// The door's own control file KAVEL.CTL: record 0 is the revision header,
// then one 96-byte record per door user in order of first use; and the
// per-user conference settings KAVELUSR\<stamp>.CTL, 8 bytes a conference.
// The codecs need no Context: KVUSER and KVCONV share them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/records/control_record.h"
#include "platform/dos_handles.h"

namespace kavel {

struct Context;

// Whether the caller's record was there, is new, or was written by an
// older door.
enum CallerStatus : uint8_t { CallerFound = 0, CallerCreated = 1, CallerUpgraded = 2 };

// KAVEL.CTL as start-up holds it from the caller's look-up to the write of
// the caller's record: open and locked while the value lives. The lock
// goes with it, so a fatal error on the way releases it as it unwinds.
class HeldControlFile {
 public:
  HeldControlFile() = default;
  explicit HeldControlFile(DataFile file) : file_(std::move(file)) {}
  bool Held() const { return file_.IsOpen(); }

 private:
  friend void FinishCallerRecord(Context& ctx, HeldControlFile& held);
  DataFile file_;
};

struct [[nodiscard]] CallerLookup {
  CallerStatus Status = CallerFound;
  HeldControlFile ControlFile;
};

// Start-up: opens KAVEL.CTL locked (creating it), checks the header, finds
// the caller's record by CallerKey or appends a new one, and updates it in
// ctx.control. The file comes back still open and locked.
CallerLookup FindOrCreateCaller(Context& ctx);
// Writes ctx.control through the held file and lets go of it.
void FinishCallerRecord(Context& ctx, HeldControlFile& held);
// Writes ctx.control at its record number without the lock; errors ignored.
void WriteCallerRecord(Context& ctx);
// Hands every user record (not the header) to `visit`, in file order.
void ReadAllRecords(Context& ctx,
                    const std::function<void(const ControlRecord&, uint32_t recordNumber)>& visit);

// Makes sure DataDir\KAVELUSR is a directory; fatal when it cannot be made.
void MakeUserSettingsDir(Context& ctx);
void LoadConferenceSettings(Context& ctx);
// The caller's conference settings (with SavedLastRead, the copy the
// pointers are recovered from) written afresh: Ok, or the DOS error, in
// which case the old file is left as it was.
dos::Result WriteConferenceSettings(Context& ctx);

// The caller's conference settings written beside their file and flushed
// to the disk, not yet in its place: the flush can be made while a
// program runs, and putting the draft in place is then a rename. A draft
// that is dropped without being put in place is removed.
class [[nodiscard]] SettingsDraft {
 public:
  SettingsDraft() = default;
  SettingsDraft(SettingsDraft&& other) noexcept;
  SettingsDraft& operator=(SettingsDraft&& other) noexcept;
  ~SettingsDraft();

  // Written and flushed whole.
  bool Ready() const { return file_.IsOpen() && error_.Ok(); }
  // What it holds: the records, as SettingsRecords gives them.
  const std::vector<uint8_t>& Records() const { return records_; }

 private:
  friend SettingsDraft DraftConferenceSettings(Context& ctx, const std::vector<uint16_t>& saved);
  friend dos::Result PutDraftInPlace(Context& ctx, SettingsDraft& draft);
  void Drop();

  Context* ctx_ = nullptr;
  DataFile file_;
  std::string fresh_, path_;  // the draft's name and the settings file's
  std::vector<uint8_t> records_;
  dos::Result error_ = dos::Ok;
};
// The settings file's records as the entries hold them, but `saved` (one
// per entry) as their SavedLastRead.
std::vector<uint8_t> SettingsRecords(const Context& ctx, const std::vector<uint16_t>& saved);
// Those records drafted.
SettingsDraft DraftConferenceSettings(Context& ctx, const std::vector<uint16_t>& saved);
// Puts a ready draft in the settings file's place: Ok or the DOS error, in
// which case the old file is left as it was. The draft is used up either way.
dos::Result PutDraftInPlace(Context& ctx, SettingsDraft& draft);
// The same; an error is fatal.
void SaveConferenceSettings(Context& ctx);
// Removes the caller's half-written settings copies (<stamp>.N<node>) that
// are older than this run.
void RemoveStaleSettingsCopies(Context& ctx);

}  // namespace kavel
