// DibNumColors and CreateDibPalette on their own.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/dib/dib_test_fixture.h"

namespace Pictavo::Test {
namespace {

// The table size is separate from clrUsed, so a case can claim one number of entries and carry
// another: ClrUsedLowBits claims 0x10005 and carries none. Width, height and everything else not
// set here stay at the defaults of DibDescription.
DibDescription Header(DibHeaderKind kind, std::uint16_t bits, std::uint32_t clrUsed, std::size_t tableSize) {
  DibDescription spec;
  spec.header = kind;
  spec.bitCount = bits;
  spec.clrUsed = clrUsed;
  // One grey for every entry will do, because these cases turn on how many entries there are and
  // not on their colours.
  spec.table.assign(tableSize, 0x808080);
  spec.pixels = {0};
  return spec;
}

// PrintTo lets GoogleTest name a failing case instead of dumping the bytes of the struct.
struct ColorCountCase {
  std::string name;
  DibDescription spec;
  std::uint16_t colors;
  friend void PrintTo(const ColorCountCase& c, std::ostream* os) { *os << c.name; }
};

class DibNumColorsTest : public DibTest, public ::testing::WithParamInterface<ColorCountCase> {};

// The pointer overload returns a plain count, the span overload an optional one. On a complete
// block both must agree.
TEST_P(DibNumColorsTest, CountsAsTheHeaderSays) {
  const ColorCountCase& c = GetParam();
  const std::vector<std::byte> dib = BuildDib(c.spec);
  EXPECT_EQ(Pictavo::DibNumColors(dib.data()), c.colors);
  // A count of 0 still has to arrive as a filled optional: SixteenBit expects 0 here, and nullopt
  // would fail.
  EXPECT_EQ(Pictavo::DibNumColors(std::span(dib)), std::optional<std::uint16_t>(c.colors));
}

// With clrUsed 0 the count is 2 to the power of the bit count up to 8 bits, so 4 bits give 16, and
// 0 for 16, 24 and 32 bits. A clrUsed other than 0 wins over that: 8 bits with 2 used give 2.
INSTANTIATE_TEST_SUITE_P(
    Headers, DibNumColorsTest,
    ::testing::Values(ColorCountCase{"OneBit", Header(DibHeaderKind::Info, 1, 0, 2), 2},
                      ColorCountCase{"FourBit", Header(DibHeaderKind::Info, 4, 0, 16), 16},
                      ColorCountCase{"EightBit", Header(DibHeaderKind::Info, 8, 0, 256), 256},
                      ColorCountCase{"EightBitTwoUsed", Header(DibHeaderKind::Info, 8, 2, 2), 2},
                      ColorCountCase{"SixteenBit", Header(DibHeaderKind::Info, 16, 0, 0), 0},
                      ColorCountCase{"TwentyFourBit", Header(DibHeaderKind::Info, 24, 0, 0), 0},
                      ColorCountCase{"TwentyFourSixteenUsed", Header(DibHeaderKind::Info, 24, 16, 16), 16},
                      ColorCountCase{"ThirtyTwoBit", Header(DibHeaderKind::Info, 32, 0, 0), 0},
                      // biClrUsed is given back at once, its low 16 bits, whatever the bit count.
                      ColorCountCase{"ClrUsedLowBits", Header(DibHeaderKind::Info, 24, 0x10005, 0), 5},
                      ColorCountCase{"CoreEightBit", Header(DibHeaderKind::Core, 8, 0, 256), 256},
                      ColorCountCase{"CoreOneBit", Header(DibHeaderKind::Core, 1, 0, 2), 2},
                      ColorCountCase{"CoreTwentyFour", Header(DibHeaderKind::Core, 24, 0, 0), 0},
                      ColorCountCase{"V5EightBit", Header(DibHeaderKind::V5, 8, 0, 256), 256}),
    [](const auto& info) { return info.param.name; });

// Only the span overload knows where the block ends, so it alone can answer nullopt when a header
// field it needs is cut off.
TEST_F(DibTest, CheckedDibNumColorsReadsNothingBeyondTheBlock) {
  const std::vector<std::byte> dib = BuildDib(Header(DibHeaderKind::Info, 8, 0, 256));
  EXPECT_EQ(Pictavo::DibNumColors(std::span(dib).first(35)), std::nullopt);  // biClrUsed cut off
  // Three bytes do not even hold the 4-byte header size that tells the header kinds apart.
  EXPECT_EQ(Pictavo::DibNumColors(std::span(dib).first(3)), std::nullopt);
  const std::vector<std::byte> core = BuildDib(Header(DibHeaderKind::Core, 8, 0, 256));
  // A core header is 12 bytes long and ends with its bit count in bytes 10 and 11, so 11 bytes cut
  // that field in half.
  EXPECT_EQ(Pictavo::DibNumColors(std::span(core).first(11)), std::nullopt);
  // The bare header is enough: counting does not require the table itself to be present.
  EXPECT_EQ(Pictavo::DibNumColors(std::span(core).first(12)), std::optional<std::uint16_t>(256));
}

TEST_F(DibTest, PaletteEntriesSwapTheTablesBlueFirstOrder) {
  // The table entry stored as the bytes 10h, 20h, 30h, 00h.
  DibDescription spec = Header(DibHeaderKind::Info, 1, 0, 0);
  // The table is replaced whole, which is why Header was asked for 0 entries. clrUsed stays 0, so
  // the count of 2 comes from the single bit per pixel.
  spec.table = {0x302010, 0xFFFFFF};
  const std::vector<std::byte> dib = BuildDib(spec);
  // Checks the premise first: the table starts right behind the 40-byte header, with the low byte
  // of 0x302010, which is blue.
  ASSERT_EQ(dib[40], std::byte{0x10});
  // Both palettes exist before the first pass, and each pass deletes its own.
  for (const HPALETTE palette : {Pictavo::CreateDibPalette(dib.data()), Pictavo::CreateDibPalette(std::span(dib))}) {
    ASSERT_NE(HandleValue(palette), 0u);
    const std::vector<PALETTEENTRY> entries = Entries(palette);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (PALETTEENTRY{0x30, 0x20, 0x10, 0}));
    EXPECT_EQ(entries[1], (PALETTEENTRY{0xFF, 0xFF, 0xFF, 0}));
    EXPECT_TRUE(DeleteObject(palette));
  }
}

// The index is split into bit fields: the low three bits are red in steps of 32, the next three
// green in steps of 32, the top two blue in steps of 64. Entry 8 is therefore green 32, and entry
// 255 is 7 * 32, 7 * 32, 3 * 64, or 224, 224, 192.
TEST_F(DibTest, TwentyFourBitsWithoutTableGetTheFixedPalette) {
  const std::vector<std::byte> dib = BuildDib(Header(DibHeaderKind::Info, 24, 0, 0));
  const HPALETTE palette = Pictavo::CreateDibPalette(dib.data());
  const std::vector<PALETTEENTRY> entries = Entries(palette);
  ASSERT_EQ(entries.size(), 256u);
  EXPECT_EQ(entries[0], (PALETTEENTRY{0, 0, 0, 0}));
  EXPECT_EQ(entries[1], (PALETTEENTRY{32, 0, 0, 0}));
  EXPECT_EQ(entries[8], (PALETTEENTRY{0, 32, 0, 0}));
  EXPECT_EQ(entries[64], (PALETTEENTRY{0, 0, 64, 0}));
  EXPECT_EQ(entries[255], (PALETTEENTRY{224, 224, 192, 0}));
  EXPECT_TRUE(DeleteObject(palette));
}

struct NoPaletteCase {
  std::string name;
  DibDescription spec;
  friend void PrintTo(const NoPaletteCase& c, std::ostream* os) { *os << c.name; }
};

class NoPaletteTest : public DibTest, public ::testing::WithParamInterface<NoPaletteCase> {};

TEST_P(NoPaletteTest, GivesNone) {
  const std::vector<std::byte> dib = BuildDib(GetParam().spec);
  EXPECT_EQ(HandleValue(Pictavo::CreateDibPalette(dib.data())), 0u);
  EXPECT_EQ(HandleValue(Pictavo::CreateDibPalette(std::span(dib))), 0u);
}

// Having colours to count is not enough: the core 8-bit header counts 256 and still gets no
// palette. The 24-bit V5 case is the counterpart of the plain 24-bit header, which gets the fixed
// palette.
INSTANTIATE_TEST_SUITE_P(Headers, NoPaletteTest,
                         ::testing::Values(NoPaletteCase{"CoreEightBit", Header(DibHeaderKind::Core, 8, 0, 256)},
                                           NoPaletteCase{"V4EightBit", Header(DibHeaderKind::V4, 8, 0, 256)},
                                           NoPaletteCase{"V5TwentyFour", Header(DibHeaderKind::V5, 24, 0, 0)},
                                           NoPaletteCase{"SixteenBit", Header(DibHeaderKind::Info, 16, 0, 0)},
                                           NoPaletteCase{"ThirtyTwoBit", Header(DibHeaderKind::Info, 32, 0, 0)}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DibTest, CreateDibPaletteOfNothingOrOfACutTableIsNone) {
  // The cast makes the argument a const void*, so it is the pointer overload that meets the null.
  EXPECT_EQ(HandleValue(Pictavo::CreateDibPalette(static_cast<const void*>(nullptr))), 0u);
  const std::vector<std::byte> dib = BuildDib(Header(DibHeaderKind::Info, 8, 0, 256));
  // 1063 bytes: the header is whole and the table lacks only the last byte of its last entry,
  // which carries no colour. That is already too short.
  EXPECT_EQ(HandleValue(Pictavo::CreateDibPalette(std::span(dib).first(40 + 4 * 256 - 1))), 0u);
  EXPECT_EQ(HandleValue(Pictavo::CreateDibPalette(std::span(dib).first(20))), 0u);
}

}  // namespace
}  // namespace Pictavo::Test
