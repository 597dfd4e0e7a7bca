// The record codecs on arbitrary bytes: the first byte picks the record,
// the rest are its bytes (padded with zeros or cut to its size). Decoding,
// encoding into the same bytes and decoding again must give the same bytes
// as the first encoding: a record changed in place keeps what it was.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "door/records/control_record.h"
#include "door/records/file_database_record.h"
#include "door/records/host_user_record.h"
#include "door/records/join_record.h"
#include "door/records/mbf.h"
#include "door/records/message_header.h"
#include "door/records/old_control_layouts.h"
#include "door/records/pid_file_record.h"
#include "door/records/pointer_file_record.h"
#include "door/records/qwk_format.h"
#include "door/records/qwk_index_record.h"
#include "door/records/user_msg_record.h"
#include "fuzz/support/fuzz_support.h"

namespace {

using namespace kavel;

struct Codec {
  const char* name;
  size_t size;
  // Decodes `bytes` and encodes the result back into them.
  std::function<void(uint8_t*)> roundTrip;
};

template <typename R>
Codec Make(const char* name, size_t size, void (*decode)(const uint8_t*, R&), void (*encode)(const R&, uint8_t*)) {
  return {name, size, [decode, encode](uint8_t* bytes) {
            R record;
            decode(bytes, record);
            encode(record, bytes);
          }};
}

const std::array<Codec, 15>& Codecs() {
  static const std::array<Codec, 15> codecs = {
      Make<ControlRecord>("KAVEL.CTL", ControlRecordSize, DecodeControlRecord, EncodeControlRecord),
      Make<ConferenceSetting>("KAVELUSR", ConferenceSettingSize, DecodeConferenceSetting, EncodeConferenceSetting),
      Make<DatabaseRecord>("FILES.CTL", FileRecordSize, DecodeDatabaseRecord, EncodeDatabaseRecord),
      Make<HostUser>("USER.CTL", HostUserSize, DecodeHostUser, EncodeHostUser),
      Make<IndexSlot>("USER.IDX", IndexSlotSize, DecodeIndexSlot, EncodeIndexSlot),
      Make<JoinRecord>("JOINS", JoinRecordSize, DecodeJoinRecord, EncodeJoinRecord),
      Make<MessageHeader>("MESSAGE.CTL", MessageHeaderSize, DecodeMessageHeader, EncodeMessageHeader),
      Make<OldControlRecord>("revision 6", Revision6RecordSize, DecodeRevision6Record, EncodeRevision6Record),
      Make<PidFileRecord>("PID_FILE.BBS", PidFileRecordSize, DecodePidFileRecord, EncodePidFileRecord),
      Make<PointerRecord>(".PTR", PointerRecordSize, DecodePointerRecord, EncodePointerRecord),
      Make<QwkHeader>("QWK header", QwkBlockSize, DecodeQwkHeader, EncodeQwkHeader),
      Make<QwkIndexRecord>(".NDX", QwkIndexRecordSize, DecodeQwkIndexRecord, EncodeQwkIndexRecord),
      Make<UserMsgEntry>("USER_MSG.CTL", UserMsgRecordSize, DecodeUserMsgEntry, EncodeUserMsgEntry),
      Codec{"MBF", 4, [](uint8_t* bytes) { EncodeMbf(DecodeMbf(bytes), bytes); }},
      // Read only, by the converter: decoded for what it may do to it.
      Codec{"TELDO", TeldoRecordSize,
            [](uint8_t* bytes) {
              OldControlRecord r;
              DecodeTeldoRecord(bytes, r);
            }},
  };
  return codecs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Codec& codec = Codecs()[data[0] % Codecs().size()];
  std::string once(reinterpret_cast<const char*>(data) + 1, size - 1);
  once.resize(codec.size, '\0');
  codec.roundTrip(reinterpret_cast<uint8_t*>(once.data()));
  std::string twice = once;
  codec.roundTrip(reinterpret_cast<uint8_t*>(twice.data()));
  if (twice != once) fuzz::Finding(std::string(codec.name) + ": encoding the decoded bytes changes them");
  return 0;
}
