// Single-precision Microsoft Binary Format, the number type of the QWK
// index files.
#pragma once

#include <cstdint>

namespace kavel {

// Mantissa bytes low first, the exponent (bias 129) last; 0 is four zero
// bytes.
void EncodeMbf(uint32_t value, uint8_t* out);
// Back to an integer (fractions are cut off); 0 for a zero exponent.
uint32_t DecodeMbf(const uint8_t* in);

}  // namespace kavel
