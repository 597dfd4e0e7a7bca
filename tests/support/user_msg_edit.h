// What another node does to a caller's USER_MSG.CTL record behind this
// node's back, written straight into the file.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "door/records/user_msg_record.h"
#include "tests/support/temp_dir.h"

namespace kavel::test {

// The caller was unjoined elsewhere: record `record` of the USER_MSG.CTL
// at `nativePath` is free for the next join.
inline void FreeUserMsgRecord(const std::string& nativePath, uint16_t record) {
  std::string ctl = ReadFile(nativePath);
  const size_t at = size_t{record} * UserMsgRecordSize;
  ASSERT_LE(at + UserMsgRecordSize, ctl.size());
  auto* raw = reinterpret_cast<uint8_t*>(ctl.data()) + at;
  UserMsgEntry entry;
  DecodeUserMsgEntry(raw, entry);
  entry.Free = 1;
  EncodeUserMsgEntry(entry, raw);
  WriteFile(nativePath, ctl);
}

}  // namespace kavel::test
