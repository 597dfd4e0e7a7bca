/*
 * Pads conference numbers to three digits; longer ones stay whole.
 */
#include "door/download/qwk_index.h"

#include "door/records/text_helpers.h"

namespace kavel {

std::string ConferenceIndexName(uint16_t conference) {
  return ZeroPad(NumberText(conference), 3) + ".NDX";
}

}  // namespace kavel
