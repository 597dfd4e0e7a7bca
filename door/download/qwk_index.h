// The QWK index files: nnn.NDX per conference and PERSONAL.NDX, records
// of door/records/qwk_index_record.h.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

inline constexpr char PersonalIndexName[] = "PERSONAL.NDX";

// "007.NDX", "300.NDX", "1200.NDX".
std::string ConferenceIndexName(uint16_t conference);

}  // namespace kavel
