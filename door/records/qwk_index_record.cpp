/*
 * Packs a block number as a four-byte Microsoft Binary Format single with a one-byte conference
 * after it, and unpacks it again.
 */
#include "door/records/qwk_index_record.h"

#include "door/records/record_layout.h"

namespace kavel {

namespace {

using namespace layout;
using R = QwkIndexRecord;
constexpr auto QwkIndexFields = Fields<R>(Mbf(0, &R::Block), Byte(4, &R::Conference));
static_assert(FillsRecord(QwkIndexFields, QwkIndexRecordSize));

}  // namespace

void EncodeQwkIndexRecord(const QwkIndexRecord& record, uint8_t* out) {
  EncodeFields(QwkIndexFields, record, out);
}

void DecodeQwkIndexRecord(const uint8_t* in, QwkIndexRecord& record) {
  DecodeFields(QwkIndexFields, in, record);
}

void EncodeIndexRecord(uint32_t block, uint16_t conference, uint8_t* out) {
  // The field is one byte, so a plain cast would file conference 257 under 1.
  EncodeQwkIndexRecord({block, conference < 256 ? static_cast<uint8_t>(conference) : uint8_t{0}}, out);
}

}  // namespace kavel
