#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "door/records/host_user_record.h"
#include "door/records/bytes.h"
#include "door/records/text_helpers.h"
#include "platform/dos.h"
#include "platform/dos_handles.h"

namespace kavel {

namespace {

constexpr size_t NameOffset = 1, InfoOffset = 71, TextFieldSize = 31;

// The host's text fields hold at most 30 characters even when the last
// byte is not NUL.
std::string TextField(const uint8_t* record, size_t offset) {
  std::string text = FieldText(record + offset, TextFieldSize);
  if (text.size() > TextFieldSize - 1) text.resize(TextFieldSize - 1);
  return text;
}

}  // namespace

void DecodeHostUser(const uint8_t* record, HostUser& user) {
  std::memcpy(user.Raw, record, HostUserSize);
  user.Name = TextField(record, NameOffset);
  user.NetmailCredits = GetWord(record, 62);
  user.NetmailUsed = GetWord(record, 64);
  user.InfoText = TextField(record, InfoOffset);
  user.Class = static_cast<char>(record[134]);
  user.KbTotal = GetWord(record, 146);
  user.FilesTotal = GetWord(record, 148);
  user.UserStamp = GetDword(record, 150);
  user.UserNumber = GetWord(record, 154);
  user.BankCredits = GetWord(record, 168);
  user.KbToday = GetWord(record, 170);
  user.BankDeposits = GetWord(record, 172);
  user.BankWithdrawals = GetWord(record, 174);
}

void EncodeHostUser(const HostUser& user, uint8_t* record) {
  std::memcpy(record, user.Raw, HostUserSize);
  if (user.Name != TextField(user.Raw, NameOffset))
    StoreField(user.Name, record + NameOffset, TextFieldSize);
  if (user.InfoText != TextField(user.Raw, InfoOffset))
    StoreField(user.InfoText, record + InfoOffset, TextFieldSize);
  PutWord(record, 62, user.NetmailCredits);
  PutWord(record, 64, user.NetmailUsed);
  record[134] = static_cast<uint8_t>(user.Class);
  PutWord(record, 146, user.KbTotal);
  PutWord(record, 148, user.FilesTotal);
  PutDword(record, 150, user.UserStamp);
  PutWord(record, 154, user.UserNumber);
  PutWord(record, 168, user.BankCredits);
  PutWord(record, 170, user.KbToday);
  PutWord(record, 172, user.BankDeposits);
  PutWord(record, 174, user.BankWithdrawals);
}

uint16_t NameHash(std::string_view name) {
  uint16_t crc = 0;
  for (unsigned char c : name) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

void DecodeIndexSlot(const uint8_t* p, IndexSlot& slot) {
  slot.Removed = p[0];
  slot.Disabled = p[1];
  slot.Key = GetWord(p, 2);
  slot.Record = GetWord(p, 4);
}

void EncodeIndexSlot(const IndexSlot& slot, uint8_t* p) {
  p[0] = slot.Removed;
  p[1] = slot.Disabled;
  PutWord(p, 2, slot.Key);
  PutWord(p, 4, slot.Record);
}

ProbeResult ProbeIndex(uint32_t slotCount, uint16_t key,
                       const std::function<bool(uint32_t, IndexSlot&)>& readSlot,
                       const std::function<bool(const IndexSlot&)>& verify,
                       uint32_t* slotNumber) {
  // An index without slots (a file of record 0 only) holds nobody.
  if (slotCount == 0) return ProbeResult::NotFound;
  const uint32_t start = key % slotCount;
  uint32_t step = (key / 256u) % slotCount;
  if (step == 0) step = 1;
  uint32_t s = start;
  do {
    IndexSlot slot;
    if (!readSlot(s, slot) || slot.Record == 0) return ProbeResult::NotFound;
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
  const uint32_t slots = records > 0 ? records - 1 : 0;
  HostUser candidate;
  uint32_t candidateRecord = 0;
  auto readSlot = [&](uint32_t s, IndexSlot& slot) {
    uint8_t buf[IndexSlotSize];
    if (index.ReadRecord(s + 1, buf) != 0) return false;
    DecodeIndexSlot(buf, slot);
    return true;
  };
  auto verify = [&](const IndexSlot& slot) {
    uint8_t buf[HostUserSize];
    if (users.ReadRecord(slot.Record, buf) != 0) return false;
    DecodeHostUser(buf, candidate);
    candidateRecord = slot.Record;
    return UpperText(candidate.Name) == name;
  };
  if (ProbeIndex(slots, NameHash(name), readSlot, verify) != ProbeResult::Found) return false;
  user = candidate;
  record = candidateRecord;
  return true;
}

namespace {

uint16_t OpenForReading(std::string_view directory, const char* name, uint16_t recordSize,
                        DataFile& file) {
  std::string path(directory);
  if (!path.empty() && path.back() != '\\' && path.back() != '/')
    path += path.front() == '/' ? "/" : "\\";
  path += name;
  file.Path = path;
  file.RecordSize = recordSize;
  std::string native;
  if (uint16_t e = dos::ToNative(path, native)) return e;
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return dos::ErrorFromErrno(errno);
  file.Handle = fd;
  return 0;
}

void CloseFd(DataFile& file) {
  if (file.Handle >= 0) ::close(file.Handle);
  file.Handle = -1;
}

}  // namespace

HostUserLookup FindHostUserIn(std::string_view directory, std::string_view name, HostUser& user) {
  HostUserLookup result;
  DataFile index, users;
  if (uint16_t e = OpenForReading(directory, "USER.IDX", IndexSlotSize, index)) {
    result.Error = e;
    result.FailedFile = index.Path;
    return result;
  }
  if (uint16_t e = OpenForReading(directory, "USER.CTL", HostUserSize, users)) {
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
