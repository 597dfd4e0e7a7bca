// The two one-argument command lines every program answers: --help and
// --version. Any other command line goes to the door's usual start-up.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kavel {

// The text for a lone "--help" or "--version" (written to standard output,
// exit code 0); nullopt for every other command line.
std::optional<std::string> LoneOptionText(const std::vector<std::string>& args);

}  // namespace kavel
