/*
 * Maps a 112-byte file entry to DatabaseRecord and back through one shared field table.
 */
#include "door/records/file_database_record.h"

#include "door/records/record_layout.h"

namespace kavel {

namespace {

using namespace layout;
using D = DatabaseRecord;
// Byte 0 and bytes 97 to 109 have no member, so they are lost unless the buffer given to the
// encoder already holds them.
constexpr auto DatabaseFields = Fields<D>(
    Kept(0, 1),
    Text(1, 31, &D::Name),
    Text(32, 61, &D::Directory),
    Dword(93, &D::Size),
    Kept(97, 13),
    Byte(110, &D::Byte110),
    Byte(111, &D::Byte111));
static_assert(FillsRecord(DatabaseFields, FileRecordSize));

}  // namespace

void DecodeDatabaseRecord(const uint8_t* record, DatabaseRecord& file) {
  DecodeFields(DatabaseFields, record, file);
}

void EncodeDatabaseRecord(const DatabaseRecord& file, uint8_t* record) {
  EncodeFields(DatabaseFields, file, record);
}

}  // namespace kavel
