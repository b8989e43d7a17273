// TW_FIX32 conversions, against values worked out by hand from TWAIN's definition
// (value = Whole + Frac / 65536; in a container item the whole part is the low half).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "protocol/fix32.h"

namespace Pictavo::Test {
namespace {

struct Fix32Case {
  std::string name;
  double value;
  TW_INT16 whole;
  TW_UINT16 frac;
  TW_UINT32 bits;
  double readBack;  // the value the record stands for
};

class Fix32Test : public ::testing::TestWithParam<Fix32Case> {};

TEST_P(Fix32Test, ConvertsToTheRecordItsBitsAndBack) {
  const Fix32Case& c = GetParam();
  const TTWFix32 fix = DoubleToFix32(c.value);
  EXPECT_EQ(fix.Whole, c.whole);
  EXPECT_EQ(fix.Frac, c.frac);
  EXPECT_EQ(Fix32Bits(fix), c.bits);
  const TTWFix32 fromBits = Fix32FromBits(c.bits);
  EXPECT_EQ(fromBits.Whole, c.whole);
  EXPECT_EQ(fromBits.Frac, c.frac);
  EXPECT_DOUBLE_EQ(Fix32ToDouble(fromBits), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Fix32Test,
    ::testing::Values(Fix32Case{"Zero", 0.0, 0, 0, 0x00000000u, 0.0},
                      Fix32Case{"Half", 72.5, 72, 0x8000, 0x80000048u, 72.5},
                      Fix32Case{"Quarter", 8.25, 8, 0x4000, 0x40000008u, 8.25},
                      // A negative value counts its fraction up from the whole part below it.
                      Fix32Case{"MinusHalf", -0.5, -1, 0x8000, 0x8000FFFFu, -0.5},
                      Fix32Case{"MinusTwo", -2.0, -2, 0, 0x0000FFFEu, -2.0},
                      Fix32Case{"MinusOneAndAQuarter", -1.25, -2, 0xC000, 0xC000FFFEu, -1.25},
                      Fix32Case{"SmallestStep", 1.0 / 65536.0, 0, 1, 0x00010000u, 1.0 / 65536.0},
                      // Rounding up to the next whole number carries into the whole part.
                      Fix32Case{"RoundsUpToTheNextWhole", 2.9999999, 3, 0, 0x00000003u, 3.0},
                      Fix32Case{"RoundsToNearestStep", 0.3, 0, 19661, 0x4CCD0000u, 19661.0 / 65536.0},
                      Fix32Case{"Largest", 32767.0, 32767, 0, 0x00007FFFu, 32767.0},
                      Fix32Case{"SaturatesAbove", 40000.0, 32767, 0xFFFF, 0xFFFF7FFFu, 32767.0 + 65535.0 / 65536.0},
                      Fix32Case{"SaturatesBelow", -40000.0, -32768, 0, 0x00008000u, -32768.0},
                      Fix32Case{"InfinitySaturates", std::numeric_limits<double>::infinity(), 32767, 0xFFFF,
                                0xFFFF7FFFu, 32767.0 + 65535.0 / 65536.0},
                      Fix32Case{"NotANumberIsZero", std::nan(""), 0, 0, 0x00000000u, 0.0}),
    [](const ::testing::TestParamInfo<Fix32Case>& info) { return info.param.name; });

}  // namespace
}  // namespace Pictavo::Test
