// A 16-bit DIB as large as a page holds every one of the 65536 pixel values, twice: SetDIBits
// decodes each through the masks (5-5-5 by default, 5-6-5 by BI_BITFIELDS) into a colour
// bitmap and, by luminance, into a monochrome one. Pages this large are decoded through a
// table of all values, small DIBs pixel by pixel (gdi_wide_rows_test.cpp): both must agree
// with the masks.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/gdi_test_fixture.h"

namespace Pictavo::Test {
namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 256;  // 131072 pixels: each value on two rows

struct SixteenBitCase {
  const char* name;
  bool bitfields;  // 5-6-5 masks; else BI_RGB, 5-5-5
  bool monochrome;
  friend void PrintTo(const SixteenBitCase& c, std::ostream* os) { *os << c.name; }
};

// A channel's bits become the top of the byte, and their top bits fill the rest, as GDI widens them.
unsigned Five(unsigned value) { return (value << 3) | (value >> 2); }
unsigned Six(unsigned value) { return (value << 2) | (value >> 4); }

std::uint32_t ColourOf(std::uint32_t word, bool bitfields) {
  if (bitfields) return Five(word >> 11) << 16 | Six((word >> 5) & 63) << 8 | Five(word & 31);
  return Five((word >> 10) & 31) << 16 | Five((word >> 5) & 31) << 8 | Five(word & 31);
}

class GdiSixteenBitPageTest : public GdiTest, public ::testing::WithParamInterface<SixteenBitCase> {};

TEST_P(GdiSixteenBitPageTest, EveryPixelValueTakesTheColourItsMasksGive) {
  const SixteenBitCase& c = GetParam();
  DibDescription spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.bitCount = 16;
  if (c.bitfields) {
    spec.bitfields = true;
    spec.redMask = 0xF800, spec.greenMask = 0x07E0, spec.blueMask = 0x001F;
  }
  for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) spec.pixels.push_back((i * 40503u) & 0xFFFF);  // every value
  const std::vector<std::byte> dib = BuildDib(spec);
  const HBITMAP bitmap =
      c.monochrome ? CreateBitmap(kWidth, kHeight, 1, 1, nullptr) : CreateCompatibleBitmap(Screen(), kWidth, kHeight);
  ASSERT_NE(bitmap, 0u);
  ASSERT_EQ(SetDIBits(Screen(), bitmap, 0, kHeight, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), kHeight);

  const std::vector<std::uint32_t> pixels = Pixels(bitmap);
  ASSERT_EQ(pixels.size(), spec.pixels.size());
  int wrong = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t colour = ColourOf(spec.pixels[i], c.bitfields);
    const std::uint32_t expected = c.monochrome ? (Bright(colour) ? 0xFFFFFFu : 0u) : colour;
    if (pixels[i] != expected && ++wrong <= 5) {
      ADD_FAILURE() << "value " << std::hex << spec.pixels[i] << ": " << pixels[i] << ", expected " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(Masks, GdiSixteenBitPageTest,
                         ::testing::Values(SixteenBitCase{"FiveFiveFiveColour", false, false},
                                           SixteenBitCase{"FiveSixFiveColour", true, false},
                                           SixteenBitCase{"FiveFiveFiveMonochrome", false, true},
                                           SixteenBitCase{"FiveSixFiveMonochrome", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Pictavo::Test
