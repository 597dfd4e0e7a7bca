// Board settings read from KAVEL.CNF: the board's identity for packets, the
// door's display files, packet limits, per-network message formats, the
// caller's net status and personal conference. IR lines go to the serial
// driver's port table (ExternalState).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

struct Context;

// Per-network arrays are indexed 1-10 by NetworkIndex; slot 0 is unused.
constexpr int MaxNetworks = 10;
constexpr uint16_t NoMessageLength = 0;   // ML unset: no limit
constexpr uint16_t NoMessageWidth = 256;  // MW unset

struct DoorConfig {
  std::string BoardId = "NONAME";         // 8, upper case
  std::string PacketName = "NONAME.QWK";  // 12
  std::string SysopName = "SYSOP";        // 30
  std::string BoardName = "NONAME";       // 79
  std::string BoardCity = "Planet, Earth";  // 30
  std::string BoardPhone = "00000-000000";  // 30
  std::string DoorBulletinDir;            // 67, upper case
  std::string WelcomeFile, NewsFile, GoodbyeFile;  // 79 each, upper case
  uint16_t BoardMaxPerConference = 100;
  uint16_t BoardMaxPerPacket = 500;
  std::string DefaultNetwork;             // 2, upper case

  // "XX " per network, at most 30 characters (ten networks).
  std::string NetworkList;
  std::array<uint16_t, MaxNetworks + 1> MessageLength{};
  std::array<uint16_t, MaxNetworks + 1> MessageWidth{};

  bool NetStatusCaller = false;
  std::string NetStatusNets;              // 30, upper case
  bool PersonalConference = false;        // an SP line named the caller

  // QE=YES: the packet and the upload speak QWKE (long names and subjects
  // in the text, TOREADER.EXT and TODOOR.EXT).
  bool Qwke = false;

  DoorConfig() { MessageWidth.fill(NoMessageWidth); }
};

// 1-10 for a network id in NetworkList, 0 for one that is not.
int NetworkIndex(const DoorConfig& config, std::string_view netId);
// Appends the id when it is not listed and the list has room; returns its
// index (0 when the list is full).
int AddNetwork(DoorConfig& config, std::string_view netId);

}  // namespace kavel
