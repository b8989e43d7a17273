// Pixels into a device bitmap and back out as GDI converts them, on both platforms (under Wine
// the real gdi32): 16-bit DIBs widen each 5- or 6-bit channel to 8 bits by repeating its top
// bits, and GetDIBits reduces colours to 16-bit (5-5-5) DIBs by the top five bits of each
// channel. Every level of a channel is checked;
// the expected values are worked out here.
#include <gtest/gtest.h>

#include <string>

#include "tests/dib/dib_test_fixture.h"

namespace Pictavo::Test {
namespace {

struct Conversion {
  HBITMAP bitmap = 0;
  HPALETTE palette = 0;
};

Conversion Convert(const std::vector<std::byte>& dib) {
  Conversion result;
  result.bitmap = Pictavo::DibToBitmap(DibToGlobal(dib), result.palette, 0);
  return result;
}

// A 5- or 6-bit field widened to 8 bits: its bits on top, their top bits repeated below (so
// that the largest value is 255).
unsigned Widened(unsigned value, unsigned bits) {
  return bits == 5 ? (value << 3) | (value >> 2) : (value << 2) | (value >> 4);
}

class DibReadBackTest : public DibTest {};

TEST_F(DibReadBackTest, SixteenBitDibsWidenEveryLevelOfEachChannel) {
  for (const bool fiveSixFive : {false, true}) {
    SCOPED_TRACE(fiveSixFive ? "5-6-5" : "5-5-5");
    const unsigned greenBits = fiveSixFive ? 6 : 5;
    DibDescription spec = MakeDibDescription(64, 1, 16, {});
    if (fiveSixFive) {
      spec.bitfields = true;
      spec.redMask = 0xF800, spec.greenMask = 0x07E0, spec.blueMask = 0x001F;
    }
    std::vector<std::uint32_t> expected;
    for (unsigned level = 0; level < 64; ++level) {  // red and blue take level % 32
      const unsigned five = level % 32, green = level % (1u << greenBits);
      spec.pixels.push_back(fiveSixFive ? (five << 11 | green << 5 | (31 - five)) : (five << 10 | green << 5 | (31 - five)));
      expected.push_back(Widened(five, 5) << 16 | Widened(green, greenBits) << 8 | Widened(31 - five, 5));
    }
    const Conversion result = Convert(BuildDib(spec));
    ASSERT_NE(HandleValue(result.bitmap), 0u);
    EXPECT_EQ(Pixels(result.bitmap), expected);
    EXPECT_TRUE(DeleteObject(result.bitmap));
  }
}

TEST_F(DibReadBackTest, ThirtyTwoBitMasksTakeTheirChannelsFromAnyByte) {
  struct {
    const char* name;
    std::uint32_t red, green, blue;
  } const layouts[] = {{"RedLow", 0x000000FF, 0x0000FF00, 0x00FF0000}, {"TopThreeBytes", 0xFF000000, 0x00FF0000, 0x0000FF00}};
  for (const auto& masks : layouts) {
    SCOPED_TRACE(masks.name);
    DibDescription spec = MakeDibDescription(19, 2, 32, {});  // two whole steps of eight and a rest
    spec.bitfields = true;
    spec.redMask = masks.red, spec.greenMask = masks.green, spec.blueMask = masks.blue;
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < 38; ++i) {
      const std::uint32_t pixel = (i * 0x9E3779B9u) ^ (i << 5);
      spec.pixels.push_back(pixel);
      const auto channel = [pixel](std::uint32_t mask) {
        const int shift = mask == 0xFF ? 0 : mask == 0xFF00 ? 8 : mask == 0xFF0000 ? 16 : 24;
        return (pixel >> shift) & 0xFF;
      };
      expected.push_back(channel(masks.red) << 16 | channel(masks.green) << 8 | channel(masks.blue));
    }
    const Conversion result = Convert(BuildDib(spec));
    ASSERT_NE(HandleValue(result.bitmap), 0u);
    EXPECT_EQ(Pixels(result.bitmap), expected);
    EXPECT_TRUE(DeleteObject(result.bitmap));
  }
}

TEST_F(DibReadBackTest, GetDIBitsKeepsTheTopFiveBitsOfEachChannelInSixteenBits) {
  DibDescription spec = MakeDibDescription(256, 1, 24, {});
  for (std::uint32_t v = 0; v < 256; ++v) spec.pixels.push_back(v << 16 | (255 - v) << 8 | ((v * 7) & 0xFF));
  const Conversion result = Convert(BuildDib(spec));
  ASSERT_NE(HandleValue(result.bitmap), 0u);

  struct {
    BITMAPINFOHEADER header;
    RGBQUAD table[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 256;
  info.header.biHeight = 1;
  info.header.biPlanes = 1;
  info.header.biBitCount = 16;
  info.header.biCompression = BI_RGB;
  std::vector<std::uint8_t> bits(512, 0xA5);
  const HDC screen = GetDC(0);
  EXPECT_EQ(GetDIBits(screen, result.bitmap, 0, 1, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 1);
  ReleaseDC(0, screen);
  for (std::uint32_t v = 0; v < 256; ++v) {
    const std::uint32_t word = std::uint32_t{bits[2 * v]} | std::uint32_t{bits[2 * v + 1]} << 8;
    const std::uint32_t red = v, green = 255 - v, blue = (v * 7) & 0xFF;
    ASSERT_EQ(word, (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3) << "pixel " << v;
  }
  if (result.palette != 0) {
    EXPECT_TRUE(DeleteObject(result.palette));
  }
  EXPECT_TRUE(DeleteObject(result.bitmap));
}

}  // namespace
}  // namespace Pictavo::Test
