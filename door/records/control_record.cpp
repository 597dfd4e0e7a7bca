/*
 * Converts the door's control records between bytes and structs. Each layout is one field table
 * that its decoder and encoder share, so a moved field is edited once and both directions follow.
 * The two builder functions only fill a struct in memory; EncodeControlRecord has to turn it into
 * bytes before it can be stored.
 */
#include "door/records/control_record.h"

#include "door/records/record_layout.h"

namespace kavel {

namespace {

constexpr size_t NameLength = 30;

using namespace layout;
using C = ControlRecord;
// The name's length byte and 30 characters take bytes 0 to 30, which puts InDoor at 31.
constexpr auto ControlFields = Fields<C>(
    PString(0, NameLength, &C::UserName),
    Byte(31, &C::InDoor),
    Dword(32, &C::LastUsed),
    Long(36, &C::TimesUsed),
    Byte(40, &C::PromptTimeout),
    Char(41, &C::Protocol),
    Char(42, &C::Archiver),
    Zero(43, 1),
    Word(44, &C::MaxPacketK),
    Word(46, &C::MaxPerConference),
    Word(48, &C::MaxPerPacket),
    Long(50, &C::KbDownloaded),
    Long(54, &C::MsgsUploaded),
    Long(58, &C::Bps),
    Dword(62, &C::LastDownload),
    Flag(66, &C::AutoDownload),
    Flag(67, &C::ListNewFiles),
    Flag(68, &C::NewBulletins),
    Byte(69, &C::NewsMode),
    Flag(70, &C::SendWelcome),
    Flag(71, &C::SendGoodbye),
    Flag(72, &C::SendNdx),
    Flag(73, &C::JoinedOnlyDat),
    Flag(74, &C::AutoLogoff),
    Flag(75, &C::ZeroPacket),
    Flag(76, &C::SendOwnReplies),
    Flag(77, &C::HiddenHeaders),
    Word(78, &C::JoinOffset),
    Byte(80, &C::DoorVersion),
    Zero(81, 15));
// The last entry starts at 81 and is 15 bytes wide, so the table ends exactly at 96.
static_assert(FillsRecord(ControlFields, ControlRecordSize));

using S = ConferenceSetting;
constexpr auto SettingFields = Fields<S>(Word(0, &S::ConfNumber), Word(2, &S::SavedLastRead),
                                         Byte(4, &S::ScanMode), Zero(5, 3));
static_assert(FillsRecord(SettingFields, ConferenceSettingSize));

}  // namespace

void DecodeControlRecord(const uint8_t* p, ControlRecord& r) { DecodeFields(ControlFields, p, r); }

void EncodeControlRecord(const ControlRecord& r, uint8_t* p) { EncodeFields(ControlFields, r, p); }

ControlRecord NewControlRecord(std::string_view callerKey, uint32_t now) {
  ControlRecord r;  // the member initialisers are the new-user defaults
  r.UserName = std::string(callerKey.substr(0, NameLength));
  r.InDoor = 1;
  r.LastUsed = now;
  r.TimesUsed = 0;
  r.LastDownload = now;
  return r;
}

ControlRecord ControlHeaderRecord(uint32_t now) {
  // Decoding zero bytes clears the new-user defaults, such as PromptTimeout 15 and Protocol 'Z',
  // which a plain ControlRecord would carry into record 0.
  uint8_t zero[ControlRecordSize] = {};
  ControlRecord r;
  DecodeControlRecord(zero, r);
  r.UserName = std::string(RevisionText);
  r.LastUsed = now;
  r.DoorVersion = CurrentDoorVersion;
  return r;
}

void DecodeConferenceSetting(const uint8_t* p, ConferenceSetting& s) {
  DecodeFields(SettingFields, p, s);
}

void EncodeConferenceSetting(const ConferenceSetting& s, uint8_t* p) {
  EncodeFields(SettingFields, s, p);
}

}  // namespace kavel
