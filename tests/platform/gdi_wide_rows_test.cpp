// Rows as wide as pages have them, through every depth and both row orders: whole bytes and
// words of packed pixels, a last byte shared with pixels the call must not touch, and colours
// that are not in the output table. Expected pixels come from the rules GDI matches colours
// by (the colour table, the channel masks, luminance 128 for white, the nearest table colour),
// worked out here pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "tests/platform/gdi_test_fixture.h"

namespace Pictavo::Test {
namespace {

constexpr int kWidth = 45;  // five whole bytes of 1-bit pixels and five more
constexpr int kHeight = 3;
constexpr int kDibWidth = 37;  // narrower than the bitmap: columns 37 to 44 keep their pixels
constexpr std::uint32_t kWhite = 0xFFFFFF;

std::uint32_t Scramble(std::uint32_t n) {  // a colour or index for every n, without pattern
  n = (n ^ 61) ^ (n >> 16);
  n *= 9;
  n ^= n >> 4;
  n *= 0x27D4EB2D;
  return n ^ (n >> 15);
}

unsigned Widen5(std::uint32_t v) { return (v << 3) | (v >> 2); }  // the five bits, then their top three

struct DepthCase {
  std::uint16_t bitCount;
  bool topDown;
  bool monochrome;  // the bitmap's format
  friend void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.bitCount << (c.topDown ? " top-down" : " bottom-up") << (c.monochrome ? " mono" : " colour");
  }
};

std::vector<DepthCase> DepthCases(std::initializer_list<std::uint16_t> depths) {
  std::vector<DepthCase> cases;
  for (const std::uint16_t bits : depths)
    for (const bool topDown : {false, true})
      for (const bool monochrome : {false, true}) cases.push_back({bits, topDown, monochrome});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<DepthCase>& info) {
  return std::to_string(info.param.bitCount) + (info.param.topDown ? "TopDown" : "BottomUp") +
         (info.param.monochrome ? "Mono" : "Colour");
}

HBITMAP WhiteBitmap(HDC screen, bool monochrome) {
  const HBITMAP bitmap =
      monochrome ? CreateBitmap(kWidth, kHeight, 1, 1, nullptr) : CreateCompatibleBitmap(screen, kWidth, kHeight);
  const std::vector<std::uint32_t> white(static_cast<std::size_t>(kWidth) * kHeight, kWhite);
  const DibDescription spec = MakeDibDescription(kWidth, kHeight, 24, white);
  const std::vector<std::byte> dib = BuildDib(spec);
  EXPECT_EQ(SetDIBits(screen, bitmap, 0, kHeight, dib.data() + 40, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                      DIB_RGB_COLORS),
            kHeight);
  return bitmap;
}

class GdiWideRowsInTest : public GdiTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(GdiWideRowsInTest, SetDIBitsResolvesEveryPixelAndLeavesTheRestAlone) {
  const DepthCase c = GetParam();
  DibDescription spec;
  spec.width = kDibWidth;
  spec.height = kHeight;
  spec.bitCount = c.bitCount;
  spec.topDown = c.topDown;
  std::vector<std::uint32_t> colours;  // what each DIB pixel stands for
  for (std::uint32_t i = 0; i < kDibWidth * kHeight; ++i) {
    const std::uint32_t raw = Scramble(i);
    switch (c.bitCount) {
      case 1:
      case 4:
      case 8: {
        const std::uint32_t index = raw % (1u << c.bitCount);
        spec.pixels.push_back(index);
        break;
      }
      case 16: {
        const std::uint32_t v = raw & 0x7FFF;  // 5-5-5
        spec.pixels.push_back(v);
        colours.push_back(Widen5(v >> 10) << 16 | Widen5((v >> 5) & 31) << 8 | Widen5(v & 31));
        break;
      }
      case 24:
        spec.pixels.push_back(raw & 0xFFFFFF);
        colours.push_back(raw & 0xFFFFFF);
        break;
      default:
        spec.pixels.push_back(raw);  // the fourth byte is no colour
        colours.push_back(raw & 0xFFFFFF);
        break;
    }
  }
  if (c.bitCount <= 8) {
    // A short table: indices past it read as black. A 1-bit table of white then black.
    spec.clrUsed = c.bitCount == 1 ? 2 : (1u << c.bitCount) - 3;
    for (std::uint32_t i = 0; i < spec.clrUsed; ++i) spec.table.push_back(Scramble(1000 + i) & 0xFFFFFF);
    if (c.bitCount == 1) spec.table = {kWhite, 0x000000};
    colours = TableColours(spec.table, spec.pixels);
  }
  const std::vector<std::byte> dib = BuildDib(spec);
  const HBITMAP bitmap = WhiteBitmap(Screen(), c.monochrome);
  ASSERT_NE(bitmap, 0u);
  ASSERT_EQ(SetDIBits(Screen(), bitmap, 0, kHeight, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), kHeight);

  const std::vector<std::uint32_t> pixels = Pixels(bitmap);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint32_t expected = kWhite;  // beyond the DIB
      if (x < kDibWidth) {
        const std::uint32_t colour = colours[static_cast<std::size_t>(y) * kDibWidth + x];
        expected = c.monochrome ? (Bright(colour) ? kWhite : 0) : colour;
      }
      ASSERT_EQ(pixels[static_cast<std::size_t>(y) * kWidth + x], expected) << "pixel " << x << ", " << y;
    }
  }
  EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, GdiWideRowsInTest, ::testing::ValuesIn(DepthCases({1, 4, 8, 16, 24, 32})),
                         CaseName);

class GdiWideRowsOutTest : public GdiTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(GdiWideRowsOutTest, GetDIBitsWritesEveryPixelAndBlackBeyondTheBitmap) {
  // The bitmap is kDibWidth wide; the DIB asked for is kWidth wide, so its last columns lie
  // outside the bitmap. The rows are read into bytes of 0xEE, so nothing can be left unwritten.
  const DepthCase c = GetParam();
  std::vector<std::uint32_t> source;
  for (std::uint32_t i = 0; i < kDibWidth * kHeight; ++i) source.push_back(Scramble(7 * i + 3) & 0xFFFFFF);
  const HBITMAP bitmap = c.monochrome ? CreateBitmap(kDibWidth, kHeight, 1, 1, nullptr)
                                      : CreateCompatibleBitmap(Screen(), kDibWidth, kHeight);
  ASSERT_NE(bitmap, 0u);
  const DibDescription sourceSpec = MakeDibDescription(kDibWidth, kHeight, 24, source);
  const std::vector<std::byte> sourceDib = BuildDib(sourceSpec);
  ASSERT_EQ(SetDIBits(Screen(), bitmap, 0, kHeight, Bits(sourceDib, sourceSpec), Info(sourceDib), DIB_RGB_COLORS),
            kHeight);
  const std::vector<std::uint32_t> held = Pixels(bitmap);  // what the bitmap made of them

  std::vector<std::byte> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = kWidth;
  header.biHeight = c.topDown ? -kHeight : kHeight;
  header.biPlanes = 1;
  header.biBitCount = c.bitCount;
  std::memcpy(info.data(), &header, sizeof header);
  const std::size_t stride = DibStride(kWidth, c.bitCount);
  std::vector<std::byte> bits(stride * kHeight, std::byte{0xEE});
  ASSERT_EQ(GetDIBits(Screen(), bitmap, 0, kHeight, bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                      DIB_RGB_COLORS),
            kHeight);

  std::vector<std::uint32_t> table;
  for (std::size_t i = 0; c.bitCount <= 8 && i < (std::size_t{1} << c.bitCount); ++i) {
    RGBQUAD entry;
    std::memcpy(&entry, info.data() + sizeof header + i * sizeof entry, sizeof entry);
    table.push_back(std::uint32_t{entry.rgbRed} << 16 | std::uint32_t{entry.rgbGreen} << 8 | entry.rgbBlue);
  }
  const std::size_t used = (static_cast<std::size_t>(kWidth) * c.bitCount + 7) / 8;
  for (int y = 0; y < kHeight; ++y) {
    const std::byte* row = bits.data() + static_cast<std::size_t>(c.topDown ? y : kHeight - 1 - y) * stride;
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t colour = x < kDibWidth ? held[static_cast<std::size_t>(y) * kDibWidth + x] : 0;
      std::uint32_t expected, actual;
      if (c.bitCount <= 8) {
        expected = x < kDibWidth ? (c.bitCount == 1 ? (Bright(colour) ? 1u : 0u) : NearestTableIndex(table, colour)) : 0u;
        const std::size_t bit = static_cast<std::size_t>(x) * c.bitCount;
        actual = (std::to_integer<std::uint32_t>(row[bit / 8]) >> (8 - c.bitCount - bit % 8)) & ((1u << c.bitCount) - 1);
      } else {
        expected = colour;
        const std::byte* pixel = row + static_cast<std::size_t>(x) * (c.bitCount / 8u);
        actual = std::to_integer<std::uint32_t>(pixel[2]) << 16 | std::to_integer<std::uint32_t>(pixel[1]) << 8 |
                 std::to_integer<std::uint32_t>(pixel[0]);
        if (c.bitCount == 32) {
          ASSERT_EQ(pixel[3], std::byte{0}) << "pixel " << x << ", " << y;
        }
      }
      ASSERT_EQ(actual, expected) << "pixel " << x << ", " << y;
    }
    for (std::size_t pad = used; pad < stride; ++pad) ASSERT_EQ(row[pad], std::byte{0}) << "padding of row " << y;
    if (c.bitCount < 8 && (kWidth * c.bitCount) % 8 != 0) {
      const unsigned spare = 0xFFu >> ((kWidth * c.bitCount) % 8);
      ASSERT_EQ(std::to_integer<unsigned>(row[used - 1]) & spare, 0u) << "bits past the last pixel of row " << y;
    }
  }
  EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, GdiWideRowsOutTest, ::testing::ValuesIn(DepthCases({1, 4, 8, 24, 32})), CaseName);

}  // namespace
}  // namespace Pictavo::Test
