// DecodePackedDib on DIBs whose colour masks come from the source: every mask a header can
// carry decodes without undefined behaviour, wide fields keep their top bits and narrow ones
// are scaled to 0..255.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "apps/common/raster_image.h"

namespace {

struct MaskCase {
  const char* name;
  std::uint16_t bitCount;  // 16 or 32
  std::uint32_t red, green, blue;
  std::uint32_t pixel;
  std::uint32_t expected;  // 0x00RRGGBB
};

void Put(std::vector<std::byte>& dib, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) dib[at + static_cast<std::size_t>(i)] = static_cast<std::byte>(value >> (8 * i));
}

// A 1x1 BI_BITFIELDS DIB: 40-byte header, the three masks, one row of 4 bytes.
std::vector<std::byte> OnePixelBitfieldsDib(const MaskCase& c) {
  std::vector<std::byte> dib(40 + 12 + 4);
  Put(dib, 0, 40, 4);
  Put(dib, 4, 1, 4);   // width
  Put(dib, 8, 1, 4);   // height
  Put(dib, 12, 1, 2);  // planes
  Put(dib, 14, c.bitCount, 2);
  Put(dib, 16, 3, 4);  // BI_BITFIELDS
  Put(dib, 40, c.red, 4);
  Put(dib, 44, c.green, 4);
  Put(dib, 48, c.blue, 4);
  Put(dib, 52, c.pixel, c.bitCount / 8);
  return dib;
}

constexpr MaskCase kMaskCases[] = {
    {"FullWidthRedMask", 32, 0xFFFFFFFF, 0, 0, 0x80000000, 0x800000},
    {"FullWidthMaskOnEveryChannel", 32, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFF},
    {"FiveSixFive", 16, 0xF800, 0x07E0, 0x001F, 0x8410, 0x848284},
    {"OneBitFields", 16, 0x4, 0x2, 0x1, 0x5, 0xFF00FF},
};

class DecodeMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(DecodeMaskTest, GivesTheChannelsTheMasksDescribe) {
  const MaskCase& c = GetParam();
  const std::vector<std::byte> dib = OnePixelBitfieldsDib(c);
  const auto image = Pictavo::Images::DecodePackedDib(dib);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 1);
  ASSERT_EQ(image->height, 1);
  EXPECT_EQ(image->Pixel(0, 0), c.expected) << std::hex << image->Pixel(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeMaskTest, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
