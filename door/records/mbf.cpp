#include "door/records/mbf.h"

#include <bit>

#include "door/records/bytes.h"

namespace kavel {

void EncodeMbf(uint32_t value, uint8_t* out) {
  if (value == 0) {
    PutDword(out, 0, 0);
    return;
  }
  // IEEE single has the same mantissa; only the exponent's bias (127
  // against 129) and the sign's place differ. Block numbers stay far
  // below 2^24, where the conversion is exact.
  uint32_t ieee = std::bit_cast<uint32_t>(static_cast<float>(value));
  uint32_t exponent = ((ieee >> 23) & 0xFF) + 2;
  uint32_t mantissa = ieee & 0x7FFFFF;  // positive: the sign bit stays 0
  PutDword(out, 0, mantissa | (exponent << 24));
}

uint32_t DecodeMbf(const uint8_t* in) {
  uint32_t exponent = in[3];
  if (exponent == 0) return 0;
  uint32_t mantissa = (GetDword(in, 0) & 0x7FFFFF) | 0x800000;  // hidden leading 1
  int shift = static_cast<int>(exponent) - 129 - 23;
  if (in[2] & 0x80) return 0;  // negative: not a block number
  if (shift >= 8) return 0xFFFFFFFF;
  return shift >= 0 ? mantissa << shift : (shift > -24 ? mantissa >> -shift : 0);
}

}  // namespace kavel
