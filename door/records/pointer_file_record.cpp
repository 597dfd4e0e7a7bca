/*
 * Converts a conference's last-read pointer between its struct and the four bytes of its record.
 * One table, checked at compile time for full coverage, drives both directions, so they share the
 * same offsets.
 */
#include "door/records/pointer_file_record.h"

#include "door/records/record_layout.h"

namespace kavel {

namespace {

using namespace layout;
using P = PointerRecord;
constexpr auto PointerFields = Fields<P>(Word(0, &P::Conference), Word(2, &P::LastRead));
static_assert(FillsRecord(PointerFields, PointerRecordSize));

}  // namespace

void DecodePointerRecord(const uint8_t* record, PointerRecord& pointer) {
  DecodeFields(PointerFields, record, pointer);
}

void EncodePointerRecord(const PointerRecord& pointer, uint8_t* record) {
  EncodeFields(PointerFields, pointer, record);
}

}  // namespace kavel
