// Whether the caller has joined a conference and how far they have read
// in it: the host's USER_MSG.CTL record, mirrored in the conference entry
// and written back at fixed points.
#pragma once

#include <cstdint>
#include <string>

#include "door/data/control_file.h"
#include "platform/dos.h"

namespace kavel {

struct Context;
struct Conference;

// Start-up: the caller's record of the conference (creating the conference's
// USER_MSG files when missing) gives State, UserMsgRecord and the pointers.
// Returns Ok, or the error of opening USER_MSG.CTL (the entry stays not
// joined).
dos::Result FindCallerPointer(Context& ctx, Conference& conf);

// Joins the caller (waiting for approval where the conference needs it);
// false when already joined, here or in the host's files.
bool JoinConference(Context& ctx, Conference& conf);

// Lists the caller in JOINS\<group>.CTL of the conference's group; errors
// are ignored.
void AddJoinRecord(Context& ctx, const Conference& conf);

bool UnjoinConference(Context& ctx, Conference& conf);

// Stores the entry's LastRead in the caller's USER_MSG.CTL record. Nothing
// is written when that record no longer belongs to the caller; the result
// tells whether it was written.
[[nodiscard]] bool WriteHostPointer(Context& ctx, const Conference& conf);
// After WriteHostPointer's false: logs the pointer that was not written,
// with the file, and returns the caller's "WARNING: " line for the caller
// to show where its screen wants it.
std::string PointerNotWritten(Context& ctx, const Conference& conf);

// Writes every changed pointer; with save the pointers before this commit
// first become SavedLastRead in the caller's conference settings, rewritten
// before any pointer moves. Returns Ok, or the DOS error of writing that
// file (WriteConferenceSettings), in which case nothing was changed. A
// pointer the host no longer keeps for the caller is warned about after
// the others (it stays moved in the entry).
dos::Result CommitPointers(Context& ctx, bool save);
// The same with the saved copy drafted ahead (DraftSavedPointers): it is
// put in place when it holds what the commit would write, else written
// afresh.
dos::Result CommitPointers(Context& ctx, bool save, SettingsDraft* drafted);
// The conference settings with the pointers as they are now as the saved
// copy: what CommitPointers with save writes, drafted ahead.
SettingsDraft DraftSavedPointers(Context& ctx);

}  // namespace kavel
