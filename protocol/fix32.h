#pragma once
// TW_FIX32: a signed 16-bit whole part and an unsigned 16-bit fraction counting 1/65536, the
// value being Whole + Frac / 65536 (so -0.5 is Whole -1, Frac 0x8000). In a capability
// container's 32-bit item the whole part is the low half and the fraction the high half.
#include <cstdint>
#include <limits>

#include "protocol/twain_records.h"

namespace Pictavo {

// The largest whole number a TW_FIX32 holds.
inline constexpr std::int32_t kFix32LargestWhole = std::numeric_limits<TW_INT16>::max();

constexpr double Fix32ToDouble(TTWFix32 value) { return value.Whole + value.Frac / 65536.0; }

// Rounded to the nearest 1/65536, saturated to the range a TW_FIX32 holds; NaN gives 0.
TTWFix32 DoubleToFix32(double value);

// As a container item, and back.
constexpr TW_UINT32 Fix32Bits(TTWFix32 value) {
  return static_cast<TW_UINT16>(value.Whole) | (static_cast<TW_UINT32>(value.Frac) << 16);
}
constexpr TTWFix32 Fix32FromBits(TW_UINT32 bits) {
  return TTWFix32{static_cast<TW_INT16>(bits & 0xFFFFu), static_cast<TW_UINT16>(bits >> 16)};
}

}  // namespace Pictavo
