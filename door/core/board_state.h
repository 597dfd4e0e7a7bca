// What the door knows about the caller and the board beyond the records
// themselves: the authorities of the caller's password class, the
// schedule's own net, and where the caller's host and control records live.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

// Bits of NetmailRights.
inline constexpr uint8_t NetmailFileAttach = 0x01;   // FA
inline constexpr uint8_t NetmailFileRequest = 0x02;  // FR
inline constexpr uint8_t NetmailDirect = 0x04;       // DX

struct BoardState {
  bool IsSysop = false;
  uint8_t NetmailRights = 0;
  bool ChargeAllNetmail = false;
  bool BulletinScan = true;
  bool MailboxesAllowed = false;
  uint16_t DownloadAllowanceK = 65535;  // 65535: no limit
  uint16_t OwnNet = 0;

  // The caller's USER.CTL record number and the path it was read from.
  uint32_t HostUserRecord = 0;
  std::string HostUserPath;

  // The caller's KAVEL.CTL record (0 until found or created).
  uint32_t ControlRecordNumber = 0;
};

}  // namespace kavel
