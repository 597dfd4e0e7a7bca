// A telnet client for the tests, as a filter on the caller's side of the
// line: it answers the door's negotiation, takes the commands out of what
// the door sends and escapes what the caller sends. In binary mode it
// accepts binary both ways; in NVT mode it refuses it, so CR travels as
// CR NUL in both directions. It is written from the protocol, not from
// another client.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/caller_harness.h"

namespace kavel::test {

class TelnetClient : public LineFilter {
 public:
  enum class Mode { Binary, Nvt };
  explicit TelnetClient(Mode mode) : mode_(mode) {}

  void FromDoor(std::string_view raw, std::string& data, std::string& answers) override;
  std::string ToDoor(std::string_view data) override;

  // What a usual client asks for at the start: to send its terminal type
  // and window size, and the door's status.
  static std::string Requests();

  // Every command the door sent, in order: "WILL 1", "DONT 24", "SB 24".
  const std::vector<std::string>& Commands() const { return commands_; }
  int Count(const std::string& command) const;
  // What the door agreed to, as this client sees it.
  bool DoorEchoes() const { return doorDoes_[1]; }
  bool DoorBinary() const { return doorDoes_[0]; }

 private:
  void Negotiate(uint8_t verb, uint8_t option, std::string& answers);
  Mode mode_;
  enum class State { Data, Iac, Option, Sub, SubIac } state_ = State::Data;
  uint8_t verb_ = 0;
  bool afterCr_ = false;
  bool doorDoes_[256] = {};   // the door WILL, answered DO
  bool clientDoes_[256] = {}; // this client WILL, asked by DO
  std::vector<std::string> commands_;
};

}  // namespace kavel::test
