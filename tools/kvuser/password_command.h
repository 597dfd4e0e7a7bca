// kvuser --password NAME: sets the password a caller logs on with at
// KAVEL's front end (kvcall), kept hashed in KVCALL.PWD beside KAVEL.CTL.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kavel {

// Answers `kvuser --password NAME [--stdin]` and `kvuser
// --remove-password NAME`; nothing for any other command line. The exit
// code: 0 done, 1 the files cannot be read or written, 64 a wrong command
// line, 7 no such host user, 8 the password was not given or is unusable.
std::optional<int> AnswerPasswordCommand(const std::vector<std::string>& args);

}  // namespace kavel
