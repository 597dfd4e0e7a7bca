/*
 * Translates user records and index slots between bytes and structs, and finds a user by name
 * through the hashed index. A look-up hashes the name, walks the index slots along the path that
 * hash gives, and reads a user record only where the slot's key matches, to compare the real name.
 * The walk takes its slot reader and its name check as callbacks, so it knows nothing of files.
 * The directory form opens both files, runs the same look-up and closes them again.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "door/records/host_user_record.h"
#include "door/records/record_layout.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"
#include "platform/dos_handles.h"

namespace kavel {

namespace {

using namespace layout;
using U = HostUser;
// The host's text fields hold at most 30 characters even when the last
// byte is not NUL; the bytes the door does not use stay as read.
constexpr auto HostUserFields = Fields<U>(
    Kept(0, 1),
    KeptText(1, 31, &U::Name),
    Kept(32, 30),
    Word(62, &U::NetmailCredits),
    Word(64, &U::NetmailUsed),
    Kept(66, 5),
    KeptText(71, 31, &U::InfoText),
    Kept(102, 32),
    Char(134, &U::Class),
    Kept(135, 11),
    Word(146, &U::KbTotal),
    Word(148, &U::FilesTotal),
    Dword(150, &U::UserStamp),
    Word(154, &U::UserNumber),
    Kept(156, 12),
    Word(168, &U::BankCredits),
    Word(170, &U::KbToday),
    Word(172, &U::BankDeposits),
    Word(174, &U::BankWithdrawals));
static_assert(FillsRecord(HostUserFields, HostUserSize));

using I = IndexSlot;
constexpr auto IndexSlotFields = Fields<I>(Byte(0, &I::Removed), Byte(1, &I::Disabled),
                                           Word(2, &I::Key), Word(4, &I::Record));
static_assert(FillsRecord(IndexSlotFields, IndexSlotSize));

}  // namespace

void DecodeHostUser(const uint8_t* record, HostUser& user) {
  std::memcpy(user.Raw, record, HostUserSize);
  DecodeFields(HostUserFields, record, user);
}

void EncodeHostUser(const HostUser& user, uint8_t* record) {
  // Raw goes down first and the fields over it; the other order would undo every change. A
  // HostUser that was never decoded has a zeroed Raw, so its kept bytes are written as zeros.
  std::memcpy(record, user.Raw, HostUserSize);
  EncodeFields(HostUserFields, user, record);
}

uint16_t NameHash(std::string_view name) {
  uint16_t crc = 0;
  for (unsigned char c : name) {
    // Each byte enters at the high end and is shifted out bit by bit from a start value of 0: "A"
    // alone gives 0x58E5. Keys stored in the index depend on this exact result.
    crc ^= static_cast<uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

void DecodeIndexSlot(const uint8_t* p, IndexSlot& slot) { DecodeFields(IndexSlotFields, p, slot); }

void EncodeIndexSlot(const IndexSlot& slot, uint8_t* p) { EncodeFields(IndexSlotFields, slot, p); }

ProbeResult ProbeIndex(uint32_t slotCount, uint16_t key,
                       const std::function<bool(uint32_t, IndexSlot&)>& readSlot,
                       const std::function<bool(const IndexSlot&)>& verify,
                       uint32_t* slotNumber) {
  // An index without slots (a file of record 0 only) holds nobody.
  if (slotCount == 0) return ProbeResult::NotFound;
  const uint32_t start = key % slotCount;
  // The key's high byte sets the stride. With key 4660 and 100 slots the walk starts at 60 and
  // steps by 18: 60, 78, 96, 14. A stride of 0 would end the walk after its first slot, hence the
  // 1.
  uint32_t step = (key / 256u) % slotCount;
  if (step == 0) step = 1;
  uint32_t s = start;
  do {
    IndexSlot slot;
    // A never-used slot ends the path. Removed slots with a record number do not, so entries
    // placed beyond them stay reachable.
    if (!readSlot(s, slot) || slot.Record == 0) return ProbeResult::NotFound;
    // Different names can share a 16-bit key, so a match is only a candidate until verify agrees;
    // otherwise the walk goes on.
    if (slot.Key == key && verify(slot)) {
      if (slotNumber) *slotNumber = s;
      if (slot.Removed == 0) return ProbeResult::Found;
      return slot.Disabled ? ProbeResult::RemovedDisabled : ProbeResult::Removed;
    }
    s = (s + step) % slotCount;
  } while (s != start);
  return ProbeResult::NotFound;
}

bool LookUpHostUser(const DataFile& index, const DataFile& users, std::string_view name,
                    HostUser& user, uint32_t& record) {
  const uint32_t records = index.RecordCount();
  // The test keeps an empty file from wrapping round to a huge slot count.
  const uint32_t slots = records > 0 ? records - 1 : 0;
  // Decoding goes into a local copy, so the caller's user and record stay untouched when the name
  // is not found or its slot is removed.
  HostUser candidate;
  uint32_t candidateRecord = 0;
  auto readSlot = [&](uint32_t s, IndexSlot& slot) {
    uint8_t buf[IndexSlotSize];
    if (index.ReadRecord(s + 1, buf).Failed()) return false;
    DecodeIndexSlot(buf, slot);
    return true;
  };
  auto verify = [&](const IndexSlot& slot) {
    uint8_t buf[HostUserSize];
    if (users.ReadRecord(slot.Record, buf).Failed()) return false;
    DecodeHostUser(buf, candidate);
    candidateRecord = slot.Record;
    // Only the stored name is upper-cased here, so a name given with lower-case letters never
    // matches.
    return UpperText(candidate.Name) == name;
  };
  if (ProbeIndex(slots, NameHash(name), readSlot, verify) != ProbeResult::Found) return false;
  user = candidate;
  record = candidateRecord;
  return true;
}

namespace {

dos::Result OpenForReading(std::string_view directory, const char* name, uint16_t recordSize,
                        DataFile& file) {
  std::string path(directory);
  // The separator follows the form of the path: "C:\BBS" gains a backslash, "/bbs" a slash, and an
  // empty directory leaves the bare file name.
  if (!path.empty() && path.back() != '\\' && path.back() != '/')
    path += path.front() == '/' ? "/" : "\\";
  path += name;
  // Set before anything can fail, because the caller reports this path as the failed file.
  file.Path = path;
  file.RecordSize = recordSize;
  std::string native;
  if (dos::Result e = dos::ToNative(path, native); e.Failed()) return e;
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return dos::ErrorFromErrno(errno);
  file.Handle = fd;
  return dos::Ok;
}

void CloseFd(DataFile& file) {
  if (file.Handle >= 0) ::close(file.Handle);
  file.Handle = -1;
}

}  // namespace

// Error tells only of opening the files; a record that cannot be read afterwards counts as not
// found.
HostUserLookup FindHostUserIn(std::string_view directory, std::string_view name, HostUser& user) {
  HostUserLookup result;
  DataFile index, users;
  if (dos::Result e = OpenForReading(directory, "USER.IDX", IndexSlotSize, index); e.Failed()) {
    result.Error = e;
    result.FailedFile = index.Path;
    return result;
  }
  if (dos::Result e = OpenForReading(directory, "USER.CTL", HostUserSize, users); e.Failed()) {
    CloseFd(index);
    result.Error = e;
    result.FailedFile = users.Path;
    return result;
  }
  // The host's names hold 30 characters: a longer name is sought by those.
  result.Found = LookUpHostUser(index, users, name.substr(0, 30), user, result.Record);
  CloseFd(index);
  CloseFd(users);
  return result;
}

}  // namespace kavel
