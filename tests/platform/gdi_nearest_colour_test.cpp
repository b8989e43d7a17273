// GetDIBits from a colour bitmap into 1, 4 and 8 bits on the colours where matching is
// delicate: around the grey axis (where a grey of the 8-bit table and a colour of its cube are
// nearly as near), on and beside every level where the nearest entry changes, and scattered
// colours. The rows are long, as a page's are, so the whole-block and the leftover pixels of a
// row both count. The expected index comes from a plain search of the table GetDIBits returns:
// the nearest colour by squared distance, the first entry where two are as near. Each depth is
// read twice: through the vector loops (where the CPU has them) and through the plain ones.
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

// Sets whether the pixel loops may use vector instructions while it lives.
class VectorLoopsAllowed {
 public:
  explicit VectorLoopsAllowed(bool allow) : FBefore(Win32::AllowVectorPixelLoops(allow)) {}
  ~VectorLoopsAllowed() { Win32::AllowVectorPixelLoops(FBefore); }
  VectorLoopsAllowed(const VectorLoopsAllowed&) = delete;
  VectorLoopsAllowed& operator=(const VectorLoopsAllowed&) = delete;

 private:
  bool FBefore;
};

class GdiNearestColourTest : public GdiTest, public ::testing::WithParamInterface<NearestCase> {};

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

  std::vector<std::byte> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = kRowWidth;
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = bitCount;
  std::memcpy(info.data(), &header, sizeof header);
  const std::size_t stride = DibStride(kRowWidth, bitCount);
  std::vector<std::byte> bits(stride * static_cast<std::size_t>(height), std::byte{0xEE});
  ASSERT_EQ(GetDIBits(Screen(), bitmap, 0, static_cast<UINT>(height), bits.data(),
                      reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
            height);
  EXPECT_TRUE(DeleteObject(bitmap));

  std::vector<std::uint32_t> table;
  for (std::size_t i = 0; i < (std::size_t{1} << bitCount); ++i) {
    RGBQUAD entry;
    std::memcpy(&entry, info.data() + sizeof header + i * sizeof entry, sizeof entry);
    table.push_back(std::uint32_t{entry.rgbRed} << 16 | std::uint32_t{entry.rgbGreen} << 8 | entry.rgbBlue);
  }
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < kRowWidth; ++x) {
      const std::uint32_t colour = colours[static_cast<std::size_t>(y) * kRowWidth + x];
      const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
      const std::byte held = bits[static_cast<std::size_t>(y) * stride + bit / 8];
      const unsigned actual = (std::to_integer<unsigned>(held) >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
      const unsigned expected = bitCount == 1 ? (Bright(colour) ? 1u : 0u) : NearestTableIndex(table, colour);
      if (actual != expected && ++wrong <= 5) {
        ADD_FAILURE() << "colour " << std::hex << colour << " at " << std::dec << x << ", " << y << ": index "
                      << actual << ", nearest " << expected;
      }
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
