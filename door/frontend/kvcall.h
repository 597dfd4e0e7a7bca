// KVCALL: KAVEL's own logon front end for telnet and SSH callers. A
// listener (systemd socket activation, inetd, sshd) starts it once per
// connection; it logs the caller on, takes a free node, writes that
// node's drop file and runs the door there on the same connection. It
// never listens itself and never offers a shell.
#pragma once

#include <string>
#include <vector>

namespace kavel {

inline constexpr const char* KvCallVersion = "1.0";

int RunKvCall(const std::vector<std::string>& args);

}  // namespace kavel
