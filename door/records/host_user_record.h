// The host's user record (USER.CTL, 176 bytes) and its name-hash index
// USER.IDX. The codecs and the look-up over open files need no Context, so
// the sysop tools share them with the door.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace kavel {

struct DataFile;

inline constexpr uint16_t HostUserSize = 176;
inline constexpr uint16_t IndexSlotSize = 6;

// The fields the door uses, in file order; their offsets are in the table
// of host_user_record.cpp.
struct HostUser {
  std::string Name;              // at most 30 characters
  uint16_t NetmailCredits = 0;
  uint16_t NetmailUsed = 0;
  std::string InfoText;          // at most 30 characters
  char Class = ' ';
  uint16_t KbTotal = 0;
  uint16_t FilesTotal = 0;
  uint32_t UserStamp = 0;        // int32 on disk
  uint16_t UserNumber = 0;
  uint16_t BankCredits = 0;
  uint16_t KbToday = 0;
  uint16_t BankDeposits = 0;
  uint16_t BankWithdrawals = 0;

  // The record as read: the host's fields the door does not use are
  // written back exactly as they were.
  uint8_t Raw[HostUserSize] = {};
};

void DecodeHostUser(const uint8_t* record, HostUser& user);
// Starts from user.Raw; a text field is stored again only when it was
// changed, so a name that fills its field to the last byte survives.
void EncodeHostUser(const HostUser& user, uint8_t* record);

// CRC-16/XMODEM of the bytes as given (callers upper-case the name).
uint16_t NameHash(std::string_view name);

// One slot of USER.IDX or USER_MSG.IDX; record 0 of the file is no slot.
struct IndexSlot {
  uint8_t Removed = 0;
  uint8_t Disabled = 0;
  uint16_t Key = 0;
  uint16_t Record = 0;  // 0: never used
};
void DecodeIndexSlot(const uint8_t* p, IndexSlot& slot);
void EncodeIndexSlot(const IndexSlot& slot, uint8_t* p);

enum class ProbeResult { Found, Removed, RemovedDisabled, NotFound };

// Walks the probe path of `key` over `slotCount` slots. `readSlot` reads
// slot s (file record s + 1) and returns false when it cannot; `verify`
// decides whether a slot holding the key really belongs to the entry
// sought. The slot number of the verified slot goes to `slotNumber`.
ProbeResult ProbeIndex(uint32_t slotCount, uint16_t key,
                       const std::function<bool(uint32_t, IndexSlot&)>& readSlot,
                       const std::function<bool(const IndexSlot&)>& verify,
                       uint32_t* slotNumber = nullptr);

// Looks `name` up, used exactly as given, in open USER.IDX (6-byte records)
// and USER.CTL (176-byte records) files. True only for a verified slot that
// is not removed; then `user` and `record` are set.
bool LookUpHostUser(const DataFile& index, const DataFile& users, std::string_view name,
                    HostUser& user, uint32_t& record);

// For the tools: the same look-up in the USER.IDX and USER.CTL of a
// directory (DOS or native form; empty is the current directory), opened
// for reading only; the name is cut to 30 characters, not upper-cased.
// Error is Ok or the DOS error of the file in FailedFile.
struct HostUserLookup {
  dos::Result Error;
  std::string FailedFile;
  bool Found = false;
  uint32_t Record = 0;
};
HostUserLookup FindHostUserIn(std::string_view directory, std::string_view name, HostUser& user);

}  // namespace kavel
