/*
 * Works out expected matches in plain integer arithmetic, apart from the GDI calls under test, so
 * the tests can compare the two.
 */
#include "tests/platform/gdi_test_fixture.h"

#include <climits>

namespace Pictavo::Test {

bool Bright(std::uint32_t rgb) {
  // The weights add up to 1000, so a grey keeps its level: 127 stays dark, 128 is bright.
  return (299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF)) / 1000 >= 128;
}

unsigned NearestTableIndex(const std::vector<std::uint32_t>& table, std::uint32_t rgb) {
  unsigned best = 0;
  int bestDistance = INT_MAX;
  for (unsigned i = 0; i < table.size(); ++i) {
    const int dr = static_cast<int>((rgb >> 16) & 0xFF) - static_cast<int>((table[i] >> 16) & 0xFF);
    const int dg = static_cast<int>((rgb >> 8) & 0xFF) - static_cast<int>((table[i] >> 8) & 0xFF);
    const int db = static_cast<int>(rgb & 0xFF) - static_cast<int>(table[i] & 0xFF);
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less keeps the earlier entry on a tie; an empty table yields 0.
    if (distance < bestDistance) bestDistance = distance, best = i;
  }
  return best;
}

}  // namespace Pictavo::Test
