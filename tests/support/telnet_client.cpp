/*
 * Splits the door's byte stream into caller data and telnet commands with a state machine, and
 * answers the option requests it meets. The state lasts between calls, so a command may be cut at
 * any byte. Two tables record which options the door and the client have switched on. They decide
 * whether a request needs an answer, and the binary entry of each decides whether CR carries a NUL
 * in that side's direction.
 */
#include "tests/support/telnet_client.h"

#include <algorithm>

namespace kavel::test {

namespace {

constexpr uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr uint8_t Binary = 0, Echo = 1, Sga = 3;

std::string Cmd(uint8_t verb, uint8_t option) {
  return std::string{static_cast<char>(Iac), static_cast<char>(verb), static_cast<char>(option)};
}

const char* VerbName(uint8_t verb) {
  switch (verb) {
    case Will: return "WILL";
    case Wont: return "WONT";
    case Do: return "DO";
    case Dont: return "DONT";
    default: return "?";
  }
}

}  // namespace

std::string TelnetClient::Requests() {
  return Cmd(Will, 24) + Cmd(Will, 31) + Cmd(Do, 5) + Cmd(Will, 39);
}

int TelnetClient::Count(const std::string& command) const {
  return static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
}

void TelnetClient::Negotiate(uint8_t verb, uint8_t option, std::string& answers) {
  commands_.push_back(std::string(VerbName(verb)) + " " + std::to_string(option));
  const bool binary = mode_ == Mode::Binary;
  switch (verb) {
    case Will: {
      const bool take = option == Echo || option == Sga || (option == Binary && binary);
      // An option already on gets no answer, which keeps the two sides from confirming each other
      // without end. A refused option is answered each time.
      if (take && !doorDoes_[option]) {
        doorDoes_[option] = true;
        answers += Cmd(Do, option);
      } else if (!take) {
        answers += Cmd(Dont, option);
      }
      break;
    }
    case Wont:
      // Only a change is acknowledged: WONT for an option that was off gets no reply.
      if (doorDoes_[option]) answers += Cmd(Dont, option);
      doorDoes_[option] = false;
      break;
    case Do: {
      const bool take = option == Binary && binary;
      if (take && !clientDoes_[option]) {
        clientDoes_[option] = true;
        answers += Cmd(Will, option);
      } else if (!take) {
        answers += Cmd(Wont, option);
      }
      break;
    }
    case Dont:
      if (clientDoes_[option]) answers += Cmd(Wont, option);
      clientDoes_[option] = false;
      break;
  }
}

void TelnetClient::FromDoor(std::string_view raw, std::string& data, std::string& answers) {
  for (char ch : raw) {
    const auto c = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::Data:
        if (c == Iac) {
          state_ = State::Iac;
        } else if (afterCr_ && c == 0) {
          afterCr_ = false;  // CR NUL is a CR
        } else {
          data += ch;
          // Once the door sends binary, a NUL after CR is data and is kept.
          afterCr_ = c == '\r' && !doorDoes_[Binary];
        }
        break;
      case State::Iac:
        if (c == Iac) {
          // A doubled 255 stands for one data byte 255.
          data += ch;
          afterCr_ = false;
          state_ = State::Data;
        } else if (c >= Will && c <= Dont) {
          // The verb is kept because its option byte may only come with the next call.
          verb_ = c;
          state_ = State::Option;
        } else if (c == Sb) {
          // Recorded as plain "SB", without the option number; the content is skipped up to IAC
          // SE.
          commands_.push_back("SB");
          state_ = State::Sub;
        } else {
          commands_.push_back("CMD " + std::to_string(c));
          state_ = State::Data;
        }
        break;
      case State::Option:
        Negotiate(verb_, c, answers);
        state_ = State::Data;
        break;
      case State::Sub:
        if (c == Iac) state_ = State::SubIac;
        break;
      case State::SubIac:
        // Anything but SE, a doubled 255 included, leaves the subnegotiation open.
        state_ = c == Se ? State::Data : State::Sub;
        break;
    }
  }
}

std::string TelnetClient::ToDoor(std::string_view data) {
  // Transparent both ways: in NVT mode every CR goes as CR NUL, so that
  // a CR LF of the data stays two bytes.
  const bool nvt = !clientDoes_[Binary];
  std::string out;
  for (char ch : data) {
    out += ch;
    // In NVT mode 0D 0A FF goes out as 0D 00 0A FF FF.
    if (static_cast<uint8_t>(ch) == Iac) out += ch;
    else if (ch == '\r' && nvt) out += '\0';
  }
  return out;
}

}  // namespace kavel::test
