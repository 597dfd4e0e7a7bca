/*
 * Converts the status word and two texts of a 384-byte record through one shared table.
 */
#include "door/records/pid_file_record.h"

#include "door/records/record_layout.h"

namespace kavel {

namespace {

using namespace layout;
using P = PidFileRecord;
// Bytes 2 to 21 and 68 to 383 have no member; encode over the record as read to preserve them.
constexpr auto PidFields = Fields<P>(
    Word(0, &P::Status),
    Kept(2, 20),
    Text(22, 14, &P::Program),
    Text(36, 32, &P::Activity),
    Kept(68, 316));
static_assert(FillsRecord(PidFields, PidFileRecordSize));

}  // namespace

void DecodePidFileRecord(const uint8_t* record, PidFileRecord& pid) {
  DecodeFields(PidFields, record, pid);
}

void EncodePidFileRecord(const PidFileRecord& pid, uint8_t* record) {
  EncodeFields(PidFields, pid, record);
}

}  // namespace kavel
