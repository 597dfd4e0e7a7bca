#include "door/line/telnet_codec.h"

namespace kavel {

using namespace telnet;

namespace {

constexpr uint8_t Cr = '\r', Lf = '\n', Nul = 0;
// Answers per option and side for an option the door takes; a refused
// option is answered once.
constexpr uint8_t MaxAnswers = 8;

bool DoorPerforms(uint8_t option) { return option == Binary || option == Echo || option == SuppressGoAhead; }
bool DoorAccepts(uint8_t option) { return option == Binary || option == SuppressGoAhead; }

void Send(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(Iac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

void TelnetCodec::Start(std::string& toPeer) {
  if (s_.Started) return;
  s_.Started = true;
  for (uint8_t option : {Echo, SuppressGoAhead, Binary}) {
    s_.Us[option] = OptionState::WantYes;
    Send(toPeer, Will, option);
  }
  s_.Him[Binary] = OptionState::WantYes;
  Send(toPeer, Do, Binary);
}

void TelnetCodec::Put(uint8_t c, TelnetInput kind, std::string& data) {
  const bool fold = kind == TelnetInput::Keys || !PeerBinary();
  if (s_.AfterCr) {
    s_.AfterCr = false;
    if (c == Nul || (c == Lf && kind == TelnetInput::Keys)) return;
  }
  data += static_cast<char>(c);
  s_.AfterCr = c == Cr && fold;
}

void TelnetCodec::Command(uint8_t c) {
  switch (c) {
    case Will: case Wont: case Do: case Dont:
      s_.Verb = c;
      s_.Parse = TelnetParse::Option;
      break;
    case Sb:
      s_.Parse = TelnetParse::Sub;
      break;
    default:  // NOP, GA, DM, AYT, BRK, IP, ...: nothing for the door
      s_.Parse = TelnetParse::Data;
      break;
  }
}

void TelnetCodec::Decode(std::string_view in, TelnetInput kind, std::string& data, std::string& toPeer) {
  for (char ch : in) {
    const auto c = static_cast<uint8_t>(ch);
    switch (s_.Parse) {
      case TelnetParse::Data:
        if (c == Iac) s_.Parse = TelnetParse::Command;
        else Put(c, kind, data);
        break;
      case TelnetParse::Command:
        if (c == Iac) {
          Put(c, kind, data);
          s_.Parse = TelnetParse::Data;
        } else {
          Command(c);
        }
        break;
      case TelnetParse::Option:
        Negotiate(s_.Verb, c, toPeer);
        s_.Parse = TelnetParse::Data;
        break;
      case TelnetParse::Sub:
        if (c == Iac) s_.Parse = TelnetParse::SubCommand;
        break;
      case TelnetParse::SubCommand:
        // IAC SE ends it, IAC IAC is a byte of it; any other command means
        // the subnegotiation was cut off and that command begins.
        if (c == Se) s_.Parse = TelnetParse::Data;
        else if (c == Iac) s_.Parse = TelnetParse::Sub;
        else Command(c);
        break;
    }
  }
}

void TelnetCodec::Negotiate(uint8_t verb, uint8_t option, std::string& toPeer) {
  const bool door = verb == Do || verb == Dont;  // about what the door does
  OptionState& state = door ? s_.Us[option] : s_.Him[option];
  uint8_t& answers = door ? s_.UsAnswers[option] : s_.HimAnswers[option];
  const bool wanted = door ? DoorPerforms(option) : DoorAccepts(option);
  const uint8_t yes = door ? Will : Do, no = door ? Wont : Dont;
  // A timing mark is a new question every time; it is always refused.
  const bool mayAnswer = (!wanted && option == TimingMark) || answers < (wanted ? MaxAnswers : 1);
  auto answer = [&](uint8_t reply) {
    if (!mayAnswer) return;
    // Answers share the line with the door's bytes: a CR's NUL goes first,
    // so a command never splits the CR NUL pair.
    if (s_.CrSent) {
      toPeer += '\0';
      s_.CrSent = false;
    }
    Send(toPeer, reply, option);
    if (answers < 255) ++answers;
  };

  if (verb == Do || verb == Will) {
    switch (state) {
      case OptionState::No:
        if (wanted && mayAnswer) {
          state = OptionState::Yes;
          answer(yes);
        } else if (!wanted) {
          answer(no);
        }
        break;
      case OptionState::WantYes: state = OptionState::Yes; break;  // the answer to our offer
      case OptionState::WantNo: state = OptionState::No; break;    // a refusal answered wrongly
      case OptionState::Yes: break;
    }
  } else {
    // Switching off is always done, answered or not: both sides end in plain
    // telnet, never in a loop.
    if (state == OptionState::Yes) answer(no);
    state = OptionState::No;
  }
}

void TelnetCodec::Encode(std::string_view in, std::string& toPeer) {
  const bool nvt = !OurBinary();
  for (char ch : in) {
    const auto c = static_cast<uint8_t>(ch);
    if (s_.CrSent && c != Lf && nvt) toPeer += '\0';
    toPeer += ch;
    if (c == Iac) toPeer += ch;
    s_.CrSent = c == Cr && nvt;
  }
}

}  // namespace kavel
