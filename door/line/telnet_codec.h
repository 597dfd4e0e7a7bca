// The telnet protocol between the door and a caller's telnet client, as a
// pure object over TelnetState: it reads the caller's bytes into data and
// answers, and escapes the door's bytes for the line. No descriptor is
// touched here; door/line/telnet_line.h and the program relay move the
// bytes.
//
// At the start the door offers to echo and to suppress go-ahead, and asks
// for binary both ways. Any other option is refused, once per option and
// side; an option the door takes is answered a few times at most, so a
// client that keeps changing its mind cannot keep the door answering.
// Commands and subnegotiations never become data, whatever their option,
// and none of them is kept: a subnegotiation is skipped however long it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/core/telnet_state.h"

namespace kavel {

namespace telnet {
constexpr uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr uint8_t Binary = 0, Echo = 1, SuppressGoAhead = 3, TimingMark = 6;
}  // namespace telnet

// What the caller's bytes are read for: keys of the door's own prompts,
// where CR NUL and CR LF are one CR; or data for a program, where that
// holds for CR NUL only, and only while the caller's side is not binary.
enum class TelnetInput { Keys, Data };

class TelnetCodec {
 public:
  explicit TelnetCodec(TelnetState& state) : s_(state) {}

  // The door's offers, once per call.
  void Start(std::string& toPeer);
  // The caller's bytes: data appended to `data`, answers to `toPeer`, the
  // same stream Encode writes to (an answer after a CR sends its NUL
  // first). A command cut off at the end of `in` goes on with the next call.
  void Decode(std::string_view in, TelnetInput kind, std::string& data, std::string& toPeer);
  // The door's bytes as they go on the line: IAC doubled, and while the
  // door's side is not binary a CR not followed by LF sent as CR NUL. The
  // NUL waits for the next byte, so CR LF written byte by byte stays CR LF.
  void Encode(std::string_view in, std::string& toPeer);

  bool OurBinary() const { return s_.Us[telnet::Binary] == OptionState::Yes; }
  bool PeerBinary() const { return s_.Him[telnet::Binary] == OptionState::Yes; }
  bool Echoing() const { return s_.Us[telnet::Echo] == OptionState::Yes; }

 private:
  void Put(uint8_t c, TelnetInput kind, std::string& data);
  void Command(uint8_t c);
  void Negotiate(uint8_t verb, uint8_t option, std::string& toPeer);
  TelnetState& s_;
};

}  // namespace kavel
