#include "standins/dsz_command.h"

#include <cstdlib>
#include <fstream>

#include "standins/common.h"

namespace kavel::standin {

namespace {

bool IsNumber(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

int PortAtAddress(const std::string& hex) {
  if (hex.empty() || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return 0;
  unsigned long address = std::strtoul(hex.c_str(), nullptr, 16);
  // The fixed PC addresses of COM1-4.
  static constexpr unsigned long Bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  for (int i = 0; i < 4; ++i)
    if (Bases[i] == address) return i + 1;
  return 0;
}

DszCommand ParseDszTail(const std::vector<std::string>& args) {
  DszCommand out;
  size_t i = 0;
  auto next = [&]() -> std::string { return i < args.size() ? args[i++] : std::string(); };
  while (i < args.size() && out.command.empty()) {
    std::string word = next();
    if (word == "port") {
      std::string n = next();
      if (!IsNumber(n) || std::atoi(n.c_str()) < 1 || std::atoi(n.c_str()) > 4) {
        out.error = "bad port number: " + n;
        return out;
      }
      out.port = std::atoi(n.c_str());
    } else if (word == "portx") {
      std::string value = next();
      out.port = PortAtAddress(value.substr(0, value.find(',')));
      if (out.port == 0) {
        out.error = "no COM port at address " + value;
        return out;
      }
    } else if (word == "sp" || word == "ha") {
      next();  // speed and handshake stay as the host set the line
    } else if (word == "es") {
      // "es 0 14400": the estimate's two numbers, shown by DSZ only.
      next();
      if (i < args.size() && IsNumber(args[i])) next();
    } else if (word == "sz" || word == "sx" || word == "sb" || word == "rz" || word == "rx" ||
               word == "rc" || word == "rb") {
      out.command = word;
    } else {
      out.error = "not understood: " + word;
      return out;
    }
  }
  if (out.command.empty()) {
    out.error = "no transfer command";
    return out;
  }
  while (i < args.size()) {
    std::string word = next();
    if (word.size() > 1 && word[0] == '-') out.options.push_back(word);
    else out.files.push_back(word);
  }
  return out;
}

bool ReadListFile(const std::string& argument, std::vector<std::string>& names) {
  std::string list = argument.substr(argument[0] == '@' ? 1 : 0);
  if (list.size() >= 2 && list[1] == ':' && (list.size() == 2 || (list[2] != '\\' && list[2] != '/')))
    list = list.substr(2);
  std::ifstream in(Native(list), std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    size_t end = line.find_last_not_of(" \t\r\x1a");
    size_t start = line.find_first_not_of(" \t");
    if (end == std::string::npos || start == std::string::npos) continue;
    names.push_back(line.substr(start, end - start + 1));
  }
  return true;
}

LrzszCall MapToLrzsz(const DszCommand& dsz) {
  LrzszCall call;
  const std::string& c = dsz.command;
  auto has = [&](const char* option) {
    for (const std::string& o : dsz.options)
      if (o == option) return true;
    return false;
  };
  if (c == "sz" || c == "sx" || c == "sb") {
    call.program = c;
    call.sends = true;
    if (c == "sx" && has("-k")) call.options.push_back("-k");
  } else if (c == "rz" || c == "rb") {
    // lrzsz writes an all-upper-case name in lower case; the door looks
    // for the packet in any case. (Its -u, which would keep the case,
    // stalls the end of a Z-modem session on a tty for half a minute.)
    call.program = c;
  } else if (c == "rx" || c == "rc") {
    call.program = "rx";
    call.takesFileName = true;
    if (c == "rc") call.options.push_back("-c");
  }
  // "-m", "-S" and "-g" are not passed on: lrzsz's -m and -S are other
  // options, and it has no Y-modem G.
  return call;
}

}  // namespace kavel::standin
