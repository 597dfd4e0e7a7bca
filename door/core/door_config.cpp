#include "door/core/door_config.h"

#include <string>

namespace kavel {

namespace {

constexpr size_t MaxNetworkList = 30;  // ten ids, each with its blank

}  // namespace

int NetworkIndex(const DoorConfig& config, std::string_view netId) {
  if (netId.size() != 2) return 0;
  // Ids sit at every third position, so only aligned matches count.
  for (size_t pos = 0; pos + 2 <= config.NetworkList.size(); pos += 3)
    if (std::string_view(config.NetworkList).substr(pos, 2) == netId)
      return static_cast<int>(pos / 3) + 1;
  return 0;
}

int AddNetwork(DoorConfig& config, std::string_view netId) {
  int index = NetworkIndex(config, netId);
  if (index != 0 || netId.size() != 2) return index;
  if (config.NetworkList.size() + 3 > MaxNetworkList) return 0;
  config.NetworkList += std::string(netId) + " ";
  return NetworkIndex(config, netId);
}

}  // namespace kavel
