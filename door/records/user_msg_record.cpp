/*
 * Reads and writes a joined caller's record through one table. Bytes 3 to 4 and 12 to 15 have no
 * member; listing them as Kept satisfies the coverage check while encoding leaves them alone.
 */
#include "door/records/user_msg_record.h"

#include "door/records/record_layout.h"

namespace kavel {

namespace {

using namespace layout;
using E = UserMsgEntry;
constexpr auto UserMsgFields = Fields<E>(
    Byte(0, &E::Free),
    Word(1, &E::LastRead),
    Kept(3, 2),
    Dword(5, &E::UserStamp),
    Word(9, &E::UserNumber),
    Byte(11, &E::Pending),
    Kept(12, 4));
static_assert(FillsRecord(UserMsgFields, UserMsgRecordSize));

}  // namespace

void DecodeUserMsgEntry(const uint8_t* record, UserMsgEntry& entry) {
  DecodeFields(UserMsgFields, record, entry);
}

void EncodeUserMsgEntry(const UserMsgEntry& entry, uint8_t* record) {
  EncodeFields(UserMsgFields, entry, record);
}

}  // namespace kavel
