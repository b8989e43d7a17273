#include "protocol/fix32.h"

#include <algorithm>
#include <cmath>

namespace Pictavo {

TTWFix32 DoubleToFix32(double value) {
  constexpr double kLowest = std::numeric_limits<TW_INT16>::min();
  constexpr double kHighest = kFix32LargestWhole + 65535.0 / 65536.0;
  const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, kLowest, kHighest);
  const auto scaled = static_cast<std::int32_t>(std::lround(clamped * 65536.0));
  // An arithmetic split of the scaled value gives the whole part rounded down and a fraction
  // that counts upwards from it.
  return TTWFix32{static_cast<TW_INT16>(scaled >> 16), static_cast<TW_UINT16>(scaled & 0xFFFF)};
}

}  // namespace Pictavo
