/*
 * Converts the 8-byte join record through one table: the stamp in bytes 0 to 3, the user number in
 * 4 and 5, then two bytes of filler.
 */
#include "door/records/join_record.h"

#include "door/records/record_layout.h"

namespace kavel {

namespace {

using namespace layout;
using J = JoinRecord;
constexpr auto JoinFields = Fields<J>(Dword(0, &J::JoinStamp), Word(4, &J::JoinUser), Zero(6, 2));
static_assert(FillsRecord(JoinFields, JoinRecordSize));

}  // namespace

void DecodeJoinRecord(const uint8_t* record, JoinRecord& join) { DecodeFields(JoinFields, record, join); }

void EncodeJoinRecord(const JoinRecord& join, uint8_t* record) { EncodeFields(JoinFields, join, record); }

}  // namespace kavel
