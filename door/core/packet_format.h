// The offline format a caller's packets travel in: QWK (.QWK down, .REP up)
// or Blue Wave (.<DD><n> down, .NEW up).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "door/records/text_helpers.h"

namespace kavel {

enum class PacketFormat : uint8_t { Qwk, BlueWave };

// The word that names a format on the command line and in the caller's
// format file: "QWK", "BW".
inline std::string_view PacketFormatWord(PacketFormat format) {
  return format == PacketFormat::BlueWave ? "BW" : "QWK";
}

// The format a word names, any case; nullopt for any other word.
inline std::optional<PacketFormat> PacketFormatOfWord(std::string_view word) {
  const std::string upper = UpperText(word);
  if (upper == "QWK") return PacketFormat::Qwk;
  if (upper == "BW") return PacketFormat::BlueWave;
  return std::nullopt;
}

}  // namespace kavel
