// Indexed DIBs that a source delivered without their colour table (biClrUsed 0, the block
// ending where the bits end): converted with the default table of their bit count.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/dib/dib_test_fixture.h"

namespace Pictavo::Test {
namespace {

struct TablelessCase {
  std::string name;
  DibDescription spec;                          // no table written
  std::vector<std::uint32_t> expected;   // 0x00RRGGBB, row 0 at the top
  std::vector<std::uint32_t> palette;    // the entries the palette carries, 0x00RRGGBB
  friend void PrintTo(const TablelessCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::uint32_t> Greys(std::uint32_t count, std::uint32_t step) {
  std::vector<std::uint32_t> greys;
  for (std::uint32_t i = 0; i < count; ++i) greys.push_back(i * step * 0x010101);
  return greys;
}

std::vector<TablelessCase> TablelessCases() {
  std::vector<TablelessCase> cases;
  cases.push_back({"OneBit", MakeDibDescription(9, 2, 1, {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0}),
                   {0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0xFFFFFF, 0xFFFFFF,
                    0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0},
                   {0x000000, 0xFFFFFF}});
  cases.push_back({"FourBit", MakeDibDescription(5, 1, 4, {0, 1, 7, 14, 15}),
                   {0x000000, 0x111111, 0x777777, 0xEEEEEE, 0xFFFFFF}, Greys(16, 17)});
  cases.push_back({"EightBit", MakeDibDescription(3, 2, 8, {0, 1, 127, 128, 254, 255}),
                   {0x000000, 0x010101, 0x7F7F7F, 0x808080, 0xFEFEFE, 0xFFFFFF}, Greys(256, 1)});
  TablelessCase topDown = cases.back();
  topDown.name = "EightBitTopDown";
  topDown.spec.topDown = true;
  cases.push_back(topDown);
  return cases;
}

class TablelessDibTest : public DibTest, public ::testing::WithParamInterface<TablelessCase> {};

TEST_P(TablelessDibTest, GetsTheDefaultTableOfItsBitCount) {
  const std::vector<std::byte> dib = BuildDib(GetParam().spec);
  ASSERT_EQ(dib.size(), 40 + DibStride(GetParam().spec.width, GetParam().spec.bitCount) * GetParam().spec.height)
      << "the fixture must carry no table";
  const HGLOBAL block = DibToGlobal(dib);
  HPALETTE palette = 0;
  const HBITMAP bitmap = DibToBitmap(block, palette, 0);
  ASSERT_NE(bitmap, UnusableDibBitmap());
  ASSERT_NE(bitmap, HBITMAP{});
  EXPECT_EQ(Pixels(bitmap), GetParam().expected);
  std::vector<std::uint32_t> entries;
  for (const PALETTEENTRY& e : Entries(palette)) {
    entries.push_back((std::uint32_t{e.peRed} << 16) | (std::uint32_t{e.peGreen} << 8) | e.peBlue);
  }
  EXPECT_EQ(entries, GetParam().palette);
  EXPECT_EQ(GlobalSize(block), 0u) << "the DIB is consumed";
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(palette));
}

INSTANTIATE_TEST_SUITE_P(BitCounts, TablelessDibTest, ::testing::ValuesIn(TablelessCases()),
                         [](const auto& info) { return info.param.name; });

// Only a block that ends exactly where the table-less bits end is taken for one: a byte
// more or less is a DIB that does not fit, and stays refused.
TEST_F(DibTest, ATablelessDibCutOrPaddedIsStillRefused) {
  for (const int delta : {-1, +1, +3}) {
    std::vector<std::byte> dib = BuildDib(MakeDibDescription(3, 2, 8, {0, 1, 2, 3, 4, 5}));
    dib.resize(dib.size() + delta);
    const HGLOBAL block = DibToGlobal(dib);
    HPALETTE palette = 0;
    EXPECT_EQ(DibToBitmap(block, palette, 0), UnusableDibBitmap()) << "size change " << delta;
    EXPECT_EQ(palette, HPALETTE{});
    EXPECT_EQ(GlobalSize(block), 0u);
  }
}

// A table-less DIB whose biClrUsed is not 0 claims a table of its own: not repaired.
TEST_F(DibTest, ATablelessDibThatCountsItsColoursIsRefused) {
  DibDescription spec = MakeDibDescription(3, 2, 8, {0, 1, 2, 3, 4, 5});
  spec.clrUsed = 6;
  const HGLOBAL block = DibToGlobal(BuildDib(spec));
  HPALETTE palette = 0;
  EXPECT_EQ(DibToBitmap(block, palette, 0), UnusableDibBitmap());
  EXPECT_EQ(GlobalSize(block), 0u);
}

}  // namespace
}  // namespace Pictavo::Test
