// CreateDIBitmap and SetDIBits: every DIB format resolved into device pixels, the monochrome
// device format, scan-line numbering, and refusals of DIBs that do not hold together.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "tests/platform/gdi_test_fixture.h"

namespace Pictavo::Test {
namespace {

// Drives CreateDIBitmap and SetDIBits with lists of generated DIBs and compares the pixels of the
// resulting bitmap with the colours each case expects. A case carries a DibDescription, which
// BuildDib turns into one block; Info and Bits then find the header and the rows in it. Each list
// of conversion cases serves both calls, while the refusals of CreateDIBitmap are filtered from
// those of SetDIBits. Refusal tests also check, where a target bitmap exists, that it stayed
// black.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct ConversionCase {
  std::string name;
  // Its pixels are listed from the top row down whatever the row order of the DIB, so the top-down
  // and bottom-up cases can both expect s.pixels unchanged.
  DibDescription spec;
  std::vector<std::uint32_t> expected;  // 0x00RRGGBB, row 0 at the top
  friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<ConversionCase> ConversionCases() {
  std::vector<ConversionCase> cases;
  {  // crosses a byte boundary, rows padded
    // For indexed formats the pixels are table indexes, and the expected colours are looked up
    // from the same table: index 1 stands for 0xF0E0D0.
    DibDescription s = MakeDibDescription(10, 2, 1, {1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1});
    s.table = {0x102030, 0xF0E0D0};
    cases.push_back({"OneBitBottomUp", s, TableColours(s.table, s.pixels)});
  }
  {
    DibDescription s = MakeDibDescription(3, 2, 4, {0, 15, 7, 8, 1, 14});
    s.topDown = true;
    s.table = ColourRamp(16, 0x0F0D0B);
    cases.push_back({"FourBitTopDown", s, TableColours(s.table, s.pixels)});
  }
  {  // an index past a short table reads as black
    DibDescription s = MakeDibDescription(2, 2, 8, {0, 1, 2, 200});
    // The count also tells where the rows start. A reader that assumed the full 256 entries would
    // look for them 253 * 4 = 1012 bytes too late.
    s.clrUsed = 3;
    s.table = {0xFF0000, 0x00FF00, 0x0000FF};
    cases.push_back({"EightBitShortTable", s, {0xFF0000, 0x00FF00, 0x0000FF, kBlack}});
  }
  {
    // The two ends of the table: a ramp in steps of 0x010101 reaches 0xFFFFFF at index 255.
    DibDescription s = MakeDibDescription(2, 1, 8, {0, 255});
    s.table = ColourRamp(256, 0x010101);
    cases.push_back({"EightBitFullTable", s, {0x000000, 0xFFFFFF}});
  }
  // Five bits per channel must be widened to eight. 0x4210 holds 16 in each channel, and 16 of 31
  // becomes 132 of 255, or 0x84, both by repeating the top bits (16 << 3 | 16 >> 2) and by
  // rounding. The top bit of 0xFFFF belongs to no channel.
  cases.push_back({"SixteenBit555",
                   MakeDibDescription(5, 1, 16, {0x7C00, 0x03E0, 0x001F, 0x4210, 0xFFFF}),
                   {0xFF0000, 0x00FF00, 0x0000FF, 0x848484, 0xFFFFFF}});
  {
    DibDescription s = MakeDibDescription(4, 1, 16, {0xF800, 0x07E0, 0x001F, 0x0000});
    s.bitfields = true;
    // Green has six bits here. Read as 5-5-5, 0x07E0 would gain a trace of red and 0xF800 would
    // fall short of full red, so these values prove that the masks are used.
    s.redMask = 0xF800, s.greenMask = 0x07E0, s.blueMask = 0x001F;
    cases.push_back({"SixteenBit565Bitfields", s, {0xFF0000, 0x00FF00, 0x0000FF, kBlack}});
    // After a plain info header the three masks push the rows 12 bytes on; with a V4 header that
    // step must not be made.
    s.header = DibHeaderKind::V4;  // masks inside the header
    cases.push_back({"SixteenBit565BitfieldsV4", s, {0xFF0000, 0x00FF00, 0x0000FF, kBlack}});
  }
  {
    // Three pixels take 9 bytes, padded to 12. Each push_back copies s, so the later changes to it
    // do not reach the cases already listed, but each new case inherits whatever was set last.
    DibDescription s = MakeDibDescription(3, 2, 24, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203});
    s.topDown = true;
    cases.push_back({"TwentyFourTopDownPadded", s, s.pixels});
    s.topDown = false;
    cases.push_back({"TwentyFourBottomUp", s, s.pixels});
    s.header = DibHeaderKind::V5;
    s.topDown = true;
    cases.push_back({"TwentyFourV5TopDown", s, s.pixels});
    s.header = DibHeaderKind::Core;
    // A core header keeps its height in an unsigned 16-bit field and cannot say top-down, so the
    // flag set for the V5 case has to be cleared again.
    s.topDown = false;
    cases.push_back({"TwentyFourCore", s, s.pixels});
  }
  {  // colours of a table before the bits of a 24-bit DIB are not used, only skipped
    DibDescription s = MakeDibDescription(2, 1, 24, {0x123456, 0x654321});
    // The two entries move the rows 8 bytes on. A reader that forgot them would take the white
    // entries for pixels.
    s.clrUsed = 2;
    s.table = {0xFFFFFF, 0xFFFFFF};
    cases.push_back({"TwentyFourWithTable", s, s.pixels});
  }
  cases.push_back({"ThirtyTwoIgnoresFourthByte", MakeDibDescription(2, 1, 32, {0xAB123456, 0xFF000000}), {0x123456, kBlack}});
  {
    DibDescription s = MakeDibDescription(1, 1, 32, {0x00332211});
    s.bitfields = true;
    // Red lies in the low byte here, so 0x00332211 reads as red 0x11, green 0x22, blue 0x33. With
    // the usual order it would come out as 0x332211.
    s.redMask = 0x000000FF, s.greenMask = 0x0000FF00, s.blueMask = 0x00FF0000;
    cases.push_back({"ThirtyTwoBitfieldsSwapped", s, {0x112233}});
  }
  {
    DibDescription s = MakeDibDescription(3, 1, 8, {0, 255, 77});
    s.header = DibHeaderKind::Core;
    // A core header has no colour count, so the table is full, with entries of three bytes. The
    // channels move differently, so reading with a four-byte step gives wrong colours: index 77
    // must be 0x4DB226.
    for (std::uint32_t i = 0; i < 256; ++i) s.table.push_back((i << 16) | ((255 - i) << 8) | (i / 2));
    cases.push_back({"CoreEightBitTripleTable", s, TableColours(s.table, s.pixels)});
  }
  return cases;
}

class GdiDibConversionTest : public GdiTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(GdiDibConversionTest, CreateDIBitmapResolvesEveryPixel) {
  const ConversionCase& c = GetParam();
  const std::vector<std::byte> dib = BuildDib(c.spec);
  // The block is passed twice: its header gives the size of the new bitmap, and with CBM_INIT its
  // header, table and rows describe what is copied in.
  const HBITMAP bitmap =
      CreateDIBitmap(Screen(), &Info(dib)->bmiHeader, CBM_INIT, Bits(dib, c.spec), Info(dib), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, 0u);
  const BITMAP info = Describe(bitmap);
  EXPECT_EQ(info.bmWidth, c.spec.width);
  EXPECT_EQ(info.bmHeight, c.spec.height);
  // The depth follows the DC and not the DIB, so even a 1-bit source ends up in 32 bits.
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(Pixels(bitmap), c.expected);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_P(GdiDibConversionTest, SetDIBitsResolvesEveryPixel) {
  const ConversionCase& c = GetParam();
  const std::vector<std::byte> dib = BuildDib(c.spec);
  // The target exists before the copy and has the DIB's size. SetDIBits returns the number of scan
  // lines it copied, so success is the full height and a refusal is 0.
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), c.spec.width, c.spec.height);
  ASSERT_NE(bitmap, 0u);
  EXPECT_EQ(
      SetDIBits(Screen(), bitmap, 0, static_cast<UINT>(c.spec.height), Bits(dib, c.spec), Info(dib), DIB_RGB_COLORS),
      c.spec.height);
  EXPECT_EQ(Pixels(bitmap), c.expected);
  EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(Formats, GdiDibConversionTest, ::testing::ValuesIn(ConversionCases()),
                         [](const auto& info) { return info.param.name; });

// ---- Monochrome device bitmaps -------------------------------------------------------------

std::vector<ConversionCase> MonochromeCases() {
  std::vector<ConversionCase> cases;
  {  // a 1-bit DIB is matched by its colours, not by its index bits
    DibDescription s = MakeDibDescription(3, 1, 1, {0, 1, 0});
    // Index 0 is white and index 1 black, the reverse of a device bitmap in which a set bit shows
    // as white; copying the bits as they stand would give the negative.
    s.table = {kWhite, kBlack};
    cases.push_back({"OneBitFollowsItsColourTable", s, {kWhite, kBlack, kWhite}});
  }
  {  // grey 127 is dark, 128 bright
    DibDescription s = MakeDibDescription(4, 1, 8, {0, 127, 128, 255});
    // The ramp makes each index equal to its grey level, so the pixels can be read as greys.
    s.table = ColourRamp(256, 0x010101);
    cases.push_back({"EightBitGreyThreshold", s, {kBlack, kBlack, kWhite, kWhite}});
  }
  {
    // Expects a weighted brightness, not an average: pure green averages 85, below the threshold
    // of 128, yet must turn white. The common weights of 30, 59 and 11 percent put red near 76,
    // green near 150, blue near 28 and yellow near 227, which fits the expected row.
    DibDescription s = MakeDibDescription(4, 2, 24, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x808080, 0x7F7F7F, 0xFFFF00, 0x000000});
    s.topDown = true;
    cases.push_back({"TwentyFourByLuminance", s, {kBlack, kWhite, kBlack, kWhite, kWhite, kBlack, kWhite, kBlack}});
  }
  return cases;
}

class GdiMonochromeTest : public GdiTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(GdiMonochromeTest, SetDIBitsIntoMonochromeBitmap) {
  const ConversionCase& c = GetParam();
  const std::vector<std::byte> dib = BuildDib(c.spec);
  const HBITMAP bitmap = CreateBitmap(c.spec.width, c.spec.height, 1, 1, nullptr);
  ASSERT_NE(bitmap, 0u);
  EXPECT_EQ(
      SetDIBits(Screen(), bitmap, 0, static_cast<UINT>(c.spec.height), Bits(dib, c.spec), Info(dib), DIB_RGB_COLORS),
      c.spec.height);
  EXPECT_EQ(Describe(bitmap).bmBitsPixel, 1);
  EXPECT_EQ(Pixels(bitmap), c.expected);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_P(GdiMonochromeTest, CreateDIBitmapOnAFreshMemoryDcIsMonochrome) {
  // A new memory DC holds the 1x1 monochrome stock bitmap, so its bitmaps are monochrome.
  const ConversionCase& c = GetParam();
  const std::vector<std::byte> dib = BuildDib(c.spec);
  const HDC memory = CreateCompatibleDC(Screen());
  ASSERT_NE(memory, 0u);
  const HBITMAP bitmap =
      CreateDIBitmap(memory, &Info(dib)->bmiHeader, CBM_INIT, Bits(dib, c.spec), Info(dib), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, 0u);
  // Although the memory DC was made from the screen, the depth comes from the bitmap selected into
  // it.
  EXPECT_EQ(Describe(bitmap).bmBitsPixel, 1);
  EXPECT_EQ(Pixels(bitmap), c.expected);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(memory));
}

INSTANTIATE_TEST_SUITE_P(Formats, GdiMonochromeTest, ::testing::ValuesIn(MonochromeCases()),
                         [](const auto& info) { return info.param.name; });

// ---- Scan lines ----------------------------------------------------------------------------

struct ScanCase {
  std::string name;
  bool topDown;
  UINT start;
  UINT lines;
  // Given by hand for each case, so the test does not repeat the arithmetic it checks. With four
  // rows, scan s of a bottom-up DIB lies in row 3 - s, and in a top-down one in row s.
  std::vector<int> changedRows;  // bitmap rows, 0 at the top
  friend void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }
};

class GdiScanLineTest : public GdiTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(GdiScanLineTest, StartScanCountsFromTheDibsOrigin) {
  // Scan 0 is the bottom row of a bottom-up DIB and the top row of a top-down one; lpBits
  // holds the requested lines only.
  const ScanCase& c = GetParam();
  // White rows on a bitmap that starts black: the rows that turn white are exactly those written.
  DibDescription spec = MakeDibDescription(1, 4, 24, std::vector<std::uint32_t>(4, kWhite));
  spec.topDown = c.topDown;
  const std::vector<std::byte> dib = BuildDib(spec);
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), 1, 4);
  ASSERT_NE(bitmap, 0u);
  // The pointer must be at the first requested line, while the header still describes all four. A
  // row of one 24-bit pixel is padded to 4 bytes, so start 3 moves 12 bytes on.
  const std::byte* lines = Bits(dib, spec) + c.start * DibStride(1, 24);
  // A DC of 0 is accepted here; an unknown non-zero one is refused, as UnknownTargetsAreRefused
  // checks.
  EXPECT_EQ(SetDIBits(0, bitmap, c.start, c.lines, lines, Info(dib), DIB_RGB_COLORS), static_cast<int>(c.lines));
  std::vector<std::uint32_t> expected(4, kBlack);
  for (int row : c.changedRows) expected[static_cast<std::size_t>(row)] = kWhite;
  EXPECT_EQ(Pixels(bitmap), expected);
  EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(
    Scans, GdiScanLineTest,
    ::testing::Values(ScanCase{"BottomUpFirst", false, 0, 1, {3}}, ScanCase{"BottomUpMiddle", false, 1, 2, {1, 2}},
                      ScanCase{"BottomUpLast", false, 3, 1, {0}}, ScanCase{"TopDownFirst", true, 0, 1, {0}},
                      ScanCase{"TopDownMiddle", true, 1, 2, {1, 2}}, ScanCase{"TopDownAll", true, 0, 4, {0, 1, 2, 3}}),
    [](const auto& info) { return info.param.name; });

TEST_F(GdiTest, SmallerDibCoversTheTopLeftOfTheBitmap) {
  DibDescription spec = MakeDibDescription(2, 2, 24, std::vector<std::uint32_t>(4, kWhite));
  const std::vector<std::byte> dib = BuildDib(spec);
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), 3, 3);
  ASSERT_NE(bitmap, 0u);
  EXPECT_EQ(SetDIBits(Screen(), bitmap, 0, 2, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), 2);
  // The DIB is bottom-up, yet it is anchored at the top: its two scans fill rows 0 and 1, while
  // the third row and third column keep their black.
  EXPECT_EQ(Pixels(bitmap),
            (std::vector<std::uint32_t>{kWhite, kWhite, kBlack, kWhite, kWhite, kBlack, kBlack, kBlack, kBlack}));
  EXPECT_TRUE(DeleteObject(bitmap));
}

// ---- Refusals ------------------------------------------------------------------------------

void Put32(std::vector<std::byte>& dib, std::size_t at, std::uint32_t value) { std::memcpy(&dib[at], &value, 4); }
// Offsets count from the start of a BITMAPINFOHEADER: 0 is its size, 4 the width, 8 the height, 14
// the bit count, 16 the compression and 32 the colours used.
void Put16(std::vector<std::byte>& dib, std::size_t at, std::uint16_t value) { std::memcpy(&dib[at], &value, 2); }

// The defaults describe a complete, valid call, so a case names what it breaks and little else.
// The list fills the fields by position, so a new field belongs at the end; in the middle it would
// shift the values of the existing cases.
struct RefusalCase {
  std::string name;
  std::function<void(std::vector<std::byte>&)> damage;  // applied to a sound 4-bit 2x2 DIB
  UINT start = 0;
  UINT lines = 2;
  UINT usage = DIB_RGB_COLORS;
  bool nullBits = false;
  bool nullInfo = false;
  // Set by hand, and the filter for CreateDIBitmap relies on it: a new header fault without it is
  // tried on SetDIBits only.
  bool headerFault = false;  // CreateDIBitmap refuses it too
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<RefusalCase> RefusalCases() {
  // For cases whose DIB stays sound and whose arguments are at fault.
  const auto none = [](std::vector<std::byte>&) {};
  // The values sit at the edges. Size 8 is below the 12 bytes of a core header, and 20 lies
  // between that and the 40 of an info header. Height 0x80000000 is the smallest int, which has no
  // positive counterpart. 17 colours are one more than 4 bits can index. Start 0xFFFFFFFF plus 2
  // lines wraps to 1 in 32 bits, so a check of the plain sum against the height of 2 would let it
  // through.
  return {
      {"HeaderSizeTooSmall", [](auto& d) { Put32(d, 0, 8); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"HeaderSizeUnknown", [](auto& d) { Put32(d, 0, 20); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"WidthZero", [](auto& d) { Put32(d, 4, 0); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"WidthNegative", [](auto& d) { Put32(d, 4, 0xFFFFFFFF); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"HeightZero", [](auto& d) { Put32(d, 8, 0); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"HeightMinimum", [](auto& d) { Put32(d, 8, 0x80000000); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"BitCountThree", [](auto& d) { Put16(d, 14, 3); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"BitCountZero", [](auto& d) { Put16(d, 14, 0); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"RunLengthCoded", [](auto& d) { Put32(d, 16, BI_RLE4); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"BitfieldsOnFourBits", [](auto& d) { Put32(d, 16, BI_BITFIELDS); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"MoreColoursThanBitsAllow", [](auto& d) { Put32(d, 32, 17); }, 0, 2, DIB_RGB_COLORS, false, false, true},
      {"MoreLinesThanTheDib", none, 0, 3},
      {"LinesPastTheEnd", none, 1, 2},
      {"StartOverflows", none, 0xFFFFFFFF, 2},
      {"PaletteIndices", none, 0, 2, DIB_PAL_COLORS},
      {"NullBits", none, 0, 2, DIB_RGB_COLORS, true},
      {"NullInfo", none, 0, 2, DIB_RGB_COLORS, false, true},
  };
}

class GdiRefusalTest : public GdiTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  // A sound 4-bit 2x2 DIB with the case's damage done to it, and a copy of its rows.
  struct Damaged {
    std::vector<std::byte> dib;
    std::vector<std::byte> rows;
    // Here and in Info the case decides on null, so the test bodies need no branches. The pointers
    // lead into this object and last no longer than it does.
    const std::byte* Bits() const { return GetParam().nullBits ? nullptr : rows.data(); }
    const BITMAPINFO* Info() const { return GetParam().nullInfo ? nullptr : GdiTest::Info(dib); }
  };
  static Damaged Build() {
    DibDescription spec = MakeDibDescription(2, 2, 4, {1, 2, 3, 4});
    spec.table = ColourRamp(16, 0x111111);
    Damaged damaged{BuildDib(spec), {}};
    // The rows are copied before the damage, so they stay sound whatever the header claims
    // afterwards. std::as_const gives the end pointer the const type that Bits returns, since
    // assign needs two iterators of one type.
    damaged.rows.assign(GdiTest::Bits(damaged.dib, spec), std::as_const(damaged.dib).data() + damaged.dib.size());
    GetParam().damage(damaged.dib);
    return damaged;
  }
};

TEST_P(GdiRefusalTest, SetDIBitsCopiesNothing) {
  const RefusalCase& c = GetParam();
  const Damaged damaged = Build();
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), 2, 2);
  ASSERT_NE(bitmap, 0u);
  EXPECT_EQ(SetDIBits(Screen(), bitmap, c.start, c.lines, damaged.Bits(), damaged.Info(), c.usage), 0);
  // The return value alone would not reveal a partial copy. The DIB uses indexes 1 to 4, none of
  // them black, so any copied pixel would show.
  EXPECT_EQ(Pixels(bitmap), std::vector<std::uint32_t>(4, kBlack));
  EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(Faults, GdiRefusalTest, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return info.param.name; });

// CreateDIBitmap always copies all lines: the faults of its header, bits and usage remain.
std::vector<RefusalCase> CreateDIBitmapRefusalCases() {
  std::vector<RefusalCase> cases;
  for (const RefusalCase& c : RefusalCases()) {
    // This leaves out the three cases that differ only in start or line count, since
    // CreateDIBitmap has no such arguments.
    if (c.headerFault || c.nullBits || c.nullInfo || c.usage != DIB_RGB_COLORS) cases.push_back(c);
  }
  return cases;
}

// An empty subclass makes a separate suite, so the filtered list runs with the test below and not
// again with the one for SetDIBits.
class GdiCreateRefusalTest : public GdiRefusalTest {};

TEST_P(GdiCreateRefusalTest, CreateDIBitmapMakesNothing) {
  const Damaged damaged = Build();
  // The header pointer comes straight from the block and not through damaged.Info(), so NullInfo
  // takes away only the second pointer and the size stays readable.
  EXPECT_EQ(CreateDIBitmap(Screen(), &Info(damaged.dib)->bmiHeader, CBM_INIT, damaged.Bits(), damaged.Info(),
                           GetParam().usage),
            0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, GdiCreateRefusalTest, ::testing::ValuesIn(CreateDIBitmapRefusalCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(GdiTest, UnknownTargetsAreRefused) {
  const DibDescription spec = MakeDibDescription(1, 1, 24, {kWhite});
  const std::vector<std::byte> dib = BuildDib(spec);
  // A handle that is no longer valid, one never handed out and one of another kind are three
  // different ways to miss a bitmap.
  const HBITMAP deleted = CreateCompatibleBitmap(Screen(), 1, 1);
  ASSERT_TRUE(DeleteObject(deleted));
  EXPECT_EQ(SetDIBits(Screen(), deleted, 0, 1, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(Screen(), 0x1234, 0, 1, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(Screen(), Screen(), 0, 1, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), 0);  // a DC
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), 1, 1);
  EXPECT_EQ(SetDIBits(0x1234, bitmap, 0, 1, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), 0);  // unknown DC
  EXPECT_EQ(CreateDIBitmap(0x1234, &Info(dib)->bmiHeader, CBM_INIT, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), 0u);
  // None of the refused calls may have reached the one valid bitmap.
  EXPECT_EQ(Pixels(bitmap), std::vector<std::uint32_t>{kBlack});
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiTest, CreateDIBitmapWithoutADcMakesAColourBitmapLikeTheScreen) {
  // As in GDI: a DC of 0 stands for the screen (GetDC of a window that is gone gives 0, and a
  // conversion with it still succeeds).
  const DibDescription spec = MakeDibDescription(1, 1, 24, {0x123456});
  const std::vector<std::byte> dib = BuildDib(spec);
  const HBITMAP bitmap = CreateDIBitmap(0, &Info(dib)->bmiHeader, CBM_INIT, Bits(dib, spec), Info(dib), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, 0u);
  // The exact colour survives only in a colour bitmap; a monochrome one could hold just black or
  // white.
  EXPECT_EQ(Pixels(bitmap), std::vector<std::uint32_t>{0x123456});
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiTest, AbsurdBitmapSizesAreRefusedWithoutReading) {
  // A header that asks for 2^30 x 2^30 pixels: GDI cannot make it, and reads no bits for it.
  DibDescription spec = MakeDibDescription(1, 1, 32, {kWhite});
  std::vector<std::byte> dib = BuildDib(spec);
  // Only the header makes this claim; the block still holds a single pixel. The row length alone,
  // 2^30 * 4 = 2^32 bytes, wraps to 0 in 32 bits, so a size worked out that narrowly would look
  // harmless.
  Put32(dib, 4, 1u << 30);
  Put32(dib, 8, 1u << 30);
  EXPECT_EQ(CreateDIBitmap(Screen(), &Info(dib)->bmiHeader, CBM_INIT, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), 0u);
  // Without CBM_INIT there is nothing to copy, so null bits are no fault and the size itself must
  // be the reason for refusal.
  EXPECT_EQ(CreateDIBitmap(Screen(), &Info(dib)->bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS), 0u);
  EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), 0u);
  EXPECT_EQ(CreateCompatibleBitmap(Screen(), INT_MAX, INT_MAX), 0u);
}

}  // namespace
}  // namespace Pictavo::Test
