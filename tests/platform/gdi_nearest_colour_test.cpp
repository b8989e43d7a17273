// GetDIBits from a colour bitmap into 1, 4 and 8 bits on the colours where matching is
// delicate: around the grey axis (where a grey of the 8-bit table and a colour of its cube are
// nearly as near), on and beside every level where the nearest entry changes, and scattered
// colours. The rows are long, as a page's are, so the whole-block and the leftover pixels of a
// row both count. The expected index comes from a plain search of the table GetDIBits returns:
// the nearest colour by squared distance, the first entry where two are as near. Each depth is
// read twice: through the vector loops (where the CPU has them) and through the plain ones. A
// monochrome bitmap's rows, as long, go the same two ways.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>

#include "tests/platform/gdi_test_fixture.h"

namespace Pictavo::Test {
namespace {

constexpr int kRowWidth = 253;  // 15 whole blocks of 16 pixels and 13 more

std::uint32_t Rgb(int red, int green, int blue) {
  const auto clamp = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
}

std::vector<std::uint32_t> DelicateColours() {
  std::vector<std::uint32_t> colours;
  for (int v = 0; v < 256; ++v)  // near every grey
    for (int dr = -2; dr <= 2; ++dr)
      for (int dg = -2; dg <= 2; ++dg)
        for (int db = -2; db <= 2; ++db) colours.push_back(Rgb(v + dr, v + dg, v + db));
  // Levels where the nearest cube level, VGA level or grey changes, and either side of them.
  const std::initializer_list<int> edges{0,   1,   25,  26,  50,  51,  52,  63,  64,  65,  76,  77,  101, 102,
                                         127, 128, 129, 152, 153, 159, 160, 161, 178, 191, 192, 193, 203, 204,
                                         223, 224, 229, 230, 254, 255};
  for (const int red : edges)
    for (const int green : edges)
      for (const int blue : edges) colours.push_back(Rgb(red, green, blue));
  std::uint32_t state = 12345;  // and colours without pattern
  for (int i = 0; i < 20000; ++i) {
    state = state * 1664525u + 1013904223u;
    colours.push_back(state >> 8);
  }
  while (colours.size() % kRowWidth != 0) colours.push_back(Rgb(17, 200, 99));
  return colours;
}

struct NearestCase {
  std::uint16_t bitCount;
  bool vectorLoops;
  friend void PrintTo(const NearestCase& c, std::ostream* os) {
    *os << c.bitCount << " bits, " << (c.vectorLoops ? "vector" : "plain") << " loops";
  }
};

// A DIB of `bitCount` bits read back from a bitmap: its colour table and each pixel's index,
// row 0 at the top.
struct IndexedPage {
  std::vector<std::uint32_t> table;
  std::vector<unsigned> indexes;
};

class GdiNearestColourTest : public GdiTest, public ::testing::WithParamInterface<NearestCase> {
 protected:
  IndexedPage ReadBack(HBITMAP bitmap, int width, int height, std::uint16_t bitCount) {
    IndexedPage page;
    std::vector<std::byte> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    std::memcpy(info.data(), &header, sizeof header);
    const std::size_t stride = DibStride(width, bitCount);
    std::vector<std::byte> bits(stride * static_cast<std::size_t>(height), std::byte{0xEE});
    EXPECT_EQ(GetDIBits(Screen(), bitmap, 0, static_cast<UINT>(height), bits.data(),
                        reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
              height);
    for (std::size_t i = 0; i < (std::size_t{1} << bitCount); ++i) {
      RGBQUAD entry;
      std::memcpy(&entry, info.data() + sizeof header + i * sizeof entry, sizeof entry);
      page.table.push_back(std::uint32_t{entry.rgbRed} << 16 | std::uint32_t{entry.rgbGreen} << 8 | entry.rgbBlue);
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
        const std::byte held = bits[static_cast<std::size_t>(y) * stride + bit / 8];
        page.indexes.push_back((std::to_integer<unsigned>(held) >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1));
      }
    }
    return page;
  }
};

TEST_P(GdiNearestColourTest, EveryPixelTakesTheNearestTableColour) {
  const std::uint16_t bitCount = GetParam().bitCount;
  const VectorLoopsAllowed vectorLoops(GetParam().vectorLoops);
  const std::vector<std::uint32_t> colours = DelicateColours();
  const int height = static_cast<int>(colours.size() / kRowWidth);
  const DibDescription spec = MakeDibDescription(kRowWidth, height, 24, colours);
  const std::vector<std::byte> dib = BuildDib(spec);
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), kRowWidth, height);
  ASSERT_NE(bitmap, 0u);
  ASSERT_EQ(SetDIBits(Screen(), bitmap, 0, static_cast<UINT>(height), Bits(dib, spec), Info(dib), DIB_RGB_COLORS),
            height);
  ASSERT_EQ(Pixels(bitmap), colours);  // the colour bitmap holds them as they are
  const IndexedPage page = ReadBack(bitmap, kRowWidth, height, bitCount);
  EXPECT_TRUE(DeleteObject(bitmap));

  ASSERT_EQ(page.indexes.size(), colours.size());
  int wrong = 0;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const unsigned expected = bitCount == 1 ? (Bright(colours[i]) ? 1u : 0u) : NearestTableIndex(page.table, colours[i]);
    if (page.indexes[i] != expected && ++wrong <= 5) {
      ADD_FAILURE() << "colour " << std::hex << colours[i] << " at " << std::dec << i % kRowWidth << ", "
                    << i / kRowWidth << ": index " << page.indexes[i] << ", nearest " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A monochrome bitmap's two colours take their nearest entries, pixel for pixel.
TEST_P(GdiNearestColourTest, MonochromePixelsTakeTheEntriesOfBlackAndWhite) {
  const std::uint16_t bitCount = GetParam().bitCount;
  const VectorLoopsAllowed vectorLoops(GetParam().vectorLoops);
  constexpr int kHeight = 9;
  std::vector<std::uint32_t> bits;
  std::uint32_t state = 99;
  for (int i = 0; i < kRowWidth * kHeight; ++i) {
    state = state * 1664525u + 1013904223u;
    bits.push_back(state >> 31);
  }
  DibDescription spec = MakeDibDescription(kRowWidth, kHeight, 1, bits);
  spec.table = {0x000000, 0xFFFFFF};
  const std::vector<std::byte> dib = BuildDib(spec);
  const HBITMAP bitmap = CreateBitmap(kRowWidth, kHeight, 1, 1, nullptr);
  ASSERT_NE(bitmap, 0u);
  ASSERT_EQ(SetDIBits(Screen(), bitmap, 0, kHeight, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), kHeight);
  const IndexedPage page = ReadBack(bitmap, kRowWidth, kHeight, bitCount);
  EXPECT_TRUE(DeleteObject(bitmap));

  ASSERT_EQ(page.indexes.size(), bits.size());
  const unsigned black = NearestTableIndex(page.table, 0x000000), white = NearestTableIndex(page.table, 0xFFFFFF);
  int wrong = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const unsigned expected = bits[i] != 0 ? white : black;
    if (page.indexes[i] != expected && ++wrong <= 5) {
      ADD_FAILURE() << "pixel " << i % kRowWidth << ", " << i / kRowWidth << ": index " << page.indexes[i]
                    << ", expected " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(IndexedDepths, GdiNearestColourTest,
                         ::testing::Values(NearestCase{1, true}, NearestCase{4, true}, NearestCase{8, true},
                                           NearestCase{1, false}, NearestCase{4, false}, NearestCase{8, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.bitCount) + "Bits" +
                                  (info.param.vectorLoops ? "VectorLoops" : "PlainLoops");
                         });

}  // namespace
}  // namespace Pictavo::Test

namespace Pictavo::Test {
namespace {

// Every one of the 2^24 colours, a band of 2^20 at a time, read into 1, 4 and 8 bits through the
// vector loops and through the plain ones: the two give the same bytes.
TEST_F(GdiTest, TheVectorLoopsAgreeWithThePlainOnesOnEveryColour) {
  if (!Win32::VectorPixelLoopsRun()) GTEST_SKIP() << "this CPU runs the plain loops only";
  constexpr int kSide = 1024;
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), kSide, kSide);
  ASSERT_NE(bitmap, 0u);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = kSide;
  header.biHeight = -kSide;
  header.biPlanes = 1;
  header.biBitCount = 32;
  std::vector<std::uint32_t> band(static_cast<std::size_t>(kSide) * kSide);
  for (std::uint32_t first = 0; first < (1u << 24); first += static_cast<std::uint32_t>(band.size())) {
    for (std::size_t i = 0; i < band.size(); ++i) band[i] = first + static_cast<std::uint32_t>(i);
    header.biBitCount = 32;
    ASSERT_EQ(SetDIBits(Screen(), bitmap, 0, kSide, band.data(), reinterpret_cast<const BITMAPINFO*>(&header),
                        DIB_RGB_COLORS),
              kSide);
    for (const std::uint16_t bitCount : {1, 4, 8}) {
      std::vector<std::byte> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
      header.biBitCount = bitCount;
      std::memcpy(info.data(), &header, sizeof header);
      const auto read = [&](bool vectorLoops) {
        const VectorLoopsAllowed allowed(vectorLoops);
        std::vector<std::byte> bits(DibStride(kSide, bitCount) * kSide);
        EXPECT_EQ(GetDIBits(Screen(), bitmap, 0, kSide, bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                            DIB_RGB_COLORS),
                  kSide);
        return bits;
      };
      ASSERT_TRUE(read(true) == read(false)) << bitCount << " bits, colours from " << std::hex << first;
    }
  }
  EXPECT_TRUE(DeleteObject(bitmap));
}

}  // namespace
}  // namespace Pictavo::Test
