// Rows as wide as a page's through CreateDIBitmap and GetDIBits, at every depth, in both row
// orders, with the colour tables and masks that take roads of their own (a 1-bit table of white
// then black, 32-bit masks in another byte order), through the vector loops and without them.
// A row of 333 pixels has whole vector steps, whole words and a partial last byte; CreateDIBitmap
// fills a bitmap it does not clear first, so a pixel it misses shows. Expected pixels are worked
// out here, pixel by pixel, from the DIB's own description.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/platform/gdi_test_fixture.h"

namespace Pictavo::Test {
namespace {

constexpr int kWidth = 333;
constexpr int kHeight = 5;

std::uint32_t Scramble(std::uint32_t n) {  // a value for every n, without pattern
  n = (n ^ 61) ^ (n >> 16);
  n *= 9;
  n ^= n >> 4;
  n *= 0x27D4EB2D;
  return n ^ (n >> 15);
}

// A 5- or 6-bit field widened to 8 bits as GDI reads masked channels: its bits on top, their
// top bits repeated below.
unsigned Widen(std::uint32_t value, unsigned bits) {
  return bits == 5 ? (value << 3) | (value >> 2) : (value << 2) | (value >> 4);
}

struct PageRowsCase {
  std::uint16_t bitCount;
  bool topDown;
  bool otherRoad;  // 1 bit: {white, black}; 16: 5-6-5 bitfields; 32: red in the low byte
  bool vectorLoops;
  friend void PrintTo(const PageRowsCase& c, std::ostream* os) {
    *os << c.bitCount << (c.topDown ? " top-down" : " bottom-up") << (c.otherRoad ? ", other road" : "")
        << (c.vectorLoops ? ", vector loops" : ", plain loops");
  }
};

std::string CaseName(const ::testing::TestParamInfo<PageRowsCase>& info) {
  const PageRowsCase& c = info.param;
  return std::to_string(c.bitCount) + (c.topDown ? "TopDown" : "BottomUp") + (c.otherRoad ? "OtherRoad" : "") +
         (c.vectorLoops ? "Vector" : "Plain");
}

std::vector<PageRowsCase> Cases(std::initializer_list<std::uint16_t> depths, bool withOtherRoads) {
  std::vector<PageRowsCase> cases;
  for (const std::uint16_t bits : depths)
    for (const bool topDown : {false, true})
      for (const bool other : {false, true})
        for (const bool vector : {false, true}) {
          const bool hasOtherRoad = bits == 1 || bits == 16 || bits == 32;
          if (!other || (withOtherRoads && hasOtherRoad)) cases.push_back({bits, topDown, other, vector});
        }
  return cases;
}

// The DIB of a case and the colour each of its pixels stands for, row 0 at the top.
struct PageDib {
  DibDescription spec;
  std::vector<std::uint32_t> colours;
};

PageDib MakePageDib(const PageRowsCase& c) {
  PageDib page;
  DibDescription& spec = page.spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.bitCount = c.bitCount;
  spec.topDown = c.topDown;
  if (c.bitCount <= 8) {
    const std::uint32_t entries = 1u << c.bitCount;
    for (std::uint32_t i = 0; i < entries; ++i) spec.table.push_back(Scramble(500 + i) & 0xFFFFFF);
    if (c.bitCount == 1) spec.table = c.otherRoad ? std::vector<std::uint32_t>{0xFFFFFF, 0} : std::vector<std::uint32_t>{0, 0xFFFFFF};
  }
  if (c.bitCount == 16 && c.otherRoad) {
    spec.bitfields = true;
    spec.redMask = 0xF800, spec.greenMask = 0x07E0, spec.blueMask = 0x001F;
  }
  if (c.bitCount == 32 && c.otherRoad) {
    spec.bitfields = true;
    spec.redMask = 0x000000FF, spec.greenMask = 0x0000FF00, spec.blueMask = 0x00FF0000;
  }
  for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) {
    const std::uint32_t raw = Scramble(i);
    switch (c.bitCount) {
      case 1:
      case 4:
      case 8:
        spec.pixels.push_back(raw % (1u << c.bitCount));
        page.colours.push_back(spec.table[spec.pixels.back()]);
        break;
      case 16: {
        const std::uint32_t v = raw & 0xFFFF;
        spec.pixels.push_back(v);
        page.colours.push_back(c.otherRoad ? Widen(v >> 11, 5) << 16 | Widen((v >> 5) & 63, 6) << 8 | Widen(v & 31, 5)
                                           : Widen((v >> 10) & 31, 5) << 16 | Widen((v >> 5) & 31, 5) << 8 | Widen(v & 31, 5));
        break;
      }
      case 24:
        spec.pixels.push_back(raw & 0xFFFFFF);
        page.colours.push_back(raw & 0xFFFFFF);
        break;
      default:  // the byte no mask takes is no colour
        spec.pixels.push_back(raw);
        page.colours.push_back(c.otherRoad ? (raw & 0xFF) << 16 | (raw & 0xFF00) | ((raw >> 16) & 0xFF) : raw & 0xFFFFFF);
        break;
    }
  }
  return page;
}

class GdiPageRowsInTest : public GdiTest, public ::testing::WithParamInterface<PageRowsCase> {};

TEST_P(GdiPageRowsInTest, CreateDIBitmapWritesEveryPixel) {
  const PageRowsCase& c = GetParam();
  const VectorLoopsAllowed loops(c.vectorLoops);
  const PageDib page = MakePageDib(c);
  const std::vector<std::byte> dib = BuildDib(page.spec);
  const HBITMAP bitmap = CreateDIBitmap(Screen(), &Info(dib)->bmiHeader, CBM_INIT, Bits(dib, page.spec), Info(dib),
                                        DIB_RGB_COLORS);
  ASSERT_NE(bitmap, 0u);
  const std::vector<std::uint32_t> pixels = Pixels(bitmap);
  ASSERT_EQ(pixels.size(), page.colours.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(pixels[i], page.colours[i]) << "pixel " << i % kWidth << ", " << i / kWidth;
  }
  EXPECT_TRUE(DeleteObject(bitmap));
}

// The monochrome road of a 1-bit DIB: SetDIBits into a monochrome bitmap, a table of white then
// black turning every bit over.
TEST_P(GdiPageRowsInTest, SetDIBitsIntoAMonochromeBitmapWritesEveryPixel) {
  const PageRowsCase& c = GetParam();
  const VectorLoopsAllowed loops(c.vectorLoops);
  const PageDib page = MakePageDib(c);
  const std::vector<std::byte> dib = BuildDib(page.spec);
  const HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 1, nullptr);
  ASSERT_EQ(SetDIBits(Screen(), bitmap, 0, kHeight, Bits(dib, page.spec), Info(dib), DIB_RGB_COLORS), kHeight);
  const std::vector<std::uint32_t> pixels = Pixels(bitmap);
  ASSERT_EQ(pixels.size(), page.colours.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(pixels[i], Bright(page.colours[i]) ? 0xFFFFFFu : 0u) << "pixel " << i % kWidth << ", " << i / kWidth;
  }
  EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, GdiPageRowsInTest, ::testing::ValuesIn(Cases({1, 4, 8, 16, 24, 32}, true)),
                         CaseName);

// GetDIBits from a colour bitmap of page-wide rows into every depth it writes, the colours of
// each pixel worked out from the colour table it reports: luminance for 1 bit, the nearest
// table colour for 4 and 8, the top five bits of each channel (5-5-5) for 16, the colour itself
// for 24 and 32.
class GdiPageRowsOutTest : public GdiTest, public ::testing::WithParamInterface<PageRowsCase> {};

TEST_P(GdiPageRowsOutTest, GetDIBitsWritesEveryPixel) {
  const PageRowsCase& c = GetParam();
  const VectorLoopsAllowed loops(c.vectorLoops);
  const PageDib source = MakePageDib({24, false, false, c.vectorLoops});
  const std::vector<std::byte> sourceDib = BuildDib(source.spec);
  const HBITMAP bitmap = CreateDIBitmap(Screen(), &Info(sourceDib)->bmiHeader, CBM_INIT, Bits(sourceDib, source.spec),
                                        Info(sourceDib), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, 0u);

  std::vector<std::byte> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto& header = *reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = kWidth;
  header.biHeight = c.topDown ? -kHeight : kHeight;
  header.biPlanes = 1;
  header.biBitCount = c.bitCount;
  const std::size_t stride = DibStride(kWidth, c.bitCount);
  std::vector<std::byte> bits(stride * kHeight, std::byte{0xA5});
  ASSERT_EQ(GetDIBits(Screen(), bitmap, 0, kHeight, bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
            kHeight);
  std::vector<std::uint32_t> table;
  for (std::size_t i = 0; c.bitCount <= 8 && i < (1u << c.bitCount); ++i) {
    const auto* entry = reinterpret_cast<const std::uint8_t*>(info.data() + sizeof(BITMAPINFOHEADER) + i * 4);
    table.push_back(std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0]);
  }

  for (int y = 0; y < kHeight; ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(bits.data() + stride * (c.topDown ? y : kHeight - 1 - y));
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t colour = source.colours[static_cast<std::size_t>(y) * kWidth + x];
      std::uint32_t got = 0, expected = 0;
      switch (c.bitCount) {
        case 1:
          got = (row[x / 8] >> (7 - x % 8)) & 1;
          expected = Bright(colour) ? 1 : 0;
          break;
        case 4:
          got = (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
          expected = NearestTableIndex(table, colour);
          break;
        case 8:
          got = row[x];
          expected = NearestTableIndex(table, colour);
          break;
        case 16: {
          got = std::uint32_t{row[2 * x]} | std::uint32_t{row[2 * x + 1]} << 8;
          const std::uint32_t red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
          expected = (red / 8) << 10 | (green / 8) << 5 | blue / 8;
          break;
        }
        default: {
          const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * (c.bitCount / 8);
          got = std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[0];
          if (c.bitCount == 32) got |= std::uint32_t{pixel[3]} << 24;  // the fourth byte is 0
          expected = colour;
          break;
        }
      }
      ASSERT_EQ(got, expected) << "pixel " << x << ", " << y;
    }
    const std::size_t used = (static_cast<std::size_t>(kWidth) * c.bitCount + 7) / 8;
    for (std::size_t at = used; at < stride; ++at) ASSERT_EQ(row[at], 0) << "padding of row " << y;
  }
  EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, GdiPageRowsOutTest, ::testing::ValuesIn(Cases({1, 4, 8, 16, 24, 32}, false)),
                         CaseName);

// A monochrome bitmap into 16 bits: black and white, 0x0000 and 0x7FFF, on a row of whole and
// partial monochrome bytes.
TEST_F(GdiTest, GetDIBitsWritesAMonochromeBitmapAsSixteenBitWords) {
  const HBITMAP bitmap = CreateBitmap(kWidth, 1, 1, 1, nullptr);
  DibDescription spec = MakeDibDescription(kWidth, 1, 1, {});
  spec.table = {0x000000, 0xFFFFFF};
  for (std::uint32_t x = 0; x < kWidth; ++x) spec.pixels.push_back(Scramble(x) & 1);
  const std::vector<std::byte> dib = BuildDib(spec);
  ASSERT_EQ(SetDIBits(Screen(), bitmap, 0, 1, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), 1);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = kWidth;
  header.biHeight = 1;
  header.biPlanes = 1;
  header.biBitCount = 16;
  std::vector<std::uint8_t> bits(DibStride(kWidth, 16), 0xA5);
  ASSERT_EQ(GetDIBits(Screen(), bitmap, 0, 1, bits.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS), 1);
  EXPECT_EQ(header.biSizeImage, bits.size());
  for (int x = 0; x < kWidth; ++x) {
    const std::uint32_t word = std::uint32_t{bits[2 * x]} | std::uint32_t{bits[2 * x + 1]} << 8;
    ASSERT_EQ(word, spec.pixels[x] != 0 ? 0x7FFFu : 0u) << "pixel " << x;
  }
  EXPECT_EQ(bits[bits.size() - 2], 0);  // the row's padding
  EXPECT_TRUE(DeleteObject(bitmap));
}

}  // namespace
}  // namespace Pictavo::Test
