// State of the telnet protocol on a `telnet:` line: what each side agreed
// to per option, where the reader stands in a command, and the bytes on
// their way between the door and the line. door/line/telnet_codec.h works
// on it; it lives for the whole call, across the runs of external programs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kavel {

// One side of one option (the "Q method" without its queue: the door never
// changes its mind after the start, so no request waits behind another).
enum class OptionState : uint8_t { No, Yes, WantNo, WantYes };

// Where the reader of the caller's bytes stands.
enum class TelnetParse : uint8_t {
  Data,        // plain bytes
  Command,     // after IAC
  Option,      // after IAC WILL, WONT, DO or DONT: the option byte comes
  Sub,         // inside IAC SB ... IAC SE
  SubCommand,  // after IAC inside a subnegotiation
};

struct TelnetState {
  bool Started = false;  // the door's offers went out
  TelnetParse Parse = TelnetParse::Data;
  uint8_t Verb = 0;      // the WILL, WONT, DO or DONT waiting for its option
  bool AfterCr = false;  // the last data byte was CR: a NUL or LF after it is dropped
  bool CrSent = false;   // the door's last byte out was a CR in NVT: LF or NUL comes next
  std::array<OptionState, 256> Us{};   // options the door performs (WILL/WONT)
  std::array<OptionState, 256> Him{};  // options the caller's side performs (DO/DONT)
  // Answers given per option and side; past a limit the option is no longer
  // answered, so two sides that disagree cannot loop.
  std::array<uint8_t, 256> UsAnswers{}, HimAnswers{};

  // Escaped output and answers not yet on the line (OutSent of them went).
  std::string Out;
  size_t OutSent = 0;
  // Caller's bytes, already read and un-escaped, that a program run left
  // unread: the door reads them before the line.
  std::string PendingInput;
};

}  // namespace kavel
