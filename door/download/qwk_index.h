// The QWK index files: nnn.NDX per conference and PERSONAL.NDX, 5-byte
// records of a header block number in Microsoft Binary Format and a
// conference byte.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

inline constexpr uint16_t QwkIndexRecordSize = 5;
inline constexpr char PersonalIndexName[] = "PERSONAL.NDX";

// Single-precision Microsoft Binary Format: mantissa bytes low first, the
// exponent (bias 129) last; 0 is four zero bytes.
void EncodeMbf(uint32_t value, uint8_t* out);
// Back to an integer (fractions are cut off); 0 for a zero exponent.
uint32_t DecodeMbf(const uint8_t* in);

// The record for the header block `block` (block 1 is the leading block
// of MESSAGES.DAT); conference numbers of 256 and above are stored as 0.
void EncodeIndexRecord(uint32_t block, uint16_t conference, uint8_t* out);

// "007.NDX", "300.NDX", "1200.NDX".
std::string ConferenceIndexName(uint16_t conference);

}  // namespace kavel
