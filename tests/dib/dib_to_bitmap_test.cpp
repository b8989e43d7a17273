// DibToBitmap: every DIB format converted and checked pixel by pixel, the monochrome road,
// palettes handed out, and the DIB consumed on every path, refused ones included.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "tests/dib/dib_test_fixture.h"

namespace Pictavo::Test {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Not 0 on purpose: a call that never wrote its palette argument could otherwise not be told from
// one that cleared it.
const HPALETTE kStalePalette = HandleFromValue<HPALETTE>(0xDEAD);  // what Palette held before the call

// The bitmap and the palette belong to the test, which must delete them. The block is kept only as
// a handle to query, since the conversion has consumed it by then.
struct Conversion {
  HBITMAP bitmap;
  HPALETTE palette;
  HGLOBAL block;
};

// The block is made first and the stale palette is put in place, then DibToBitmap overwrites the
// palette through the reference. The caller's bytes stay its own, so a test can go on using them.
Conversion Convert(std::span<const std::byte> dib, HWND window = 0) {
  Conversion result{0, kStalePalette, DibToGlobal(dib)};
  result.bitmap = Pictavo::DibToBitmap(result.block, result.palette, window);
  return result;
}

struct ConversionCase {
  std::string name;
  DibDescription spec;
  std::vector<std::uint32_t> expected;  // 0x00RRGGBB, row 0 at the top
  WORD bitsPixel;                       // 1: the monochrome road
  std::size_t paletteEntries;           // 0: no palette
  friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
};

// Each push_back copies s, so a later change to s affects only the cases added after it. Pixels
// are listed with row 0 at the top whatever the storage order, which is why a bottom-up case and
// its top-down twin share the same expected list.
std::vector<ConversionCase> ConversionCases() {
  std::vector<ConversionCase> cases;
  {
    // Nine pixels of one bit spill into a second byte, and the row is then padded to 4 bytes, so a
    // wrong stride or bit order shows up.
    DibDescription s = MakeDibDescription(9, 2, 1, {1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0});
    s.table = {kBlack, kWhite};
    cases.push_back({"OneBitBottomUp", s, TableColours(s.table, s.pixels), 1, 2});
    s.topDown = true;  // no range error: |height| rows are made and copied
    cases.push_back({"OneBitTopDown", s, TableColours(s.table, s.pixels), 1, 2});
    s.header = DibHeaderKind::Core;  // 16-bit sizes, 3-byte table entries, no palette
    s.topDown = false;
    cases.push_back({"OneBitCore", s, TableColours(s.table, s.pixels), 1, 0});
  }
  {
    // An odd width leaves half of the second byte of each row unused.
    DibDescription s = MakeDibDescription(3, 3, 4, {0, 1, 2, 3, 4, 5, 6, 7, 15});
    // The three channels grow at different rates without carrying into each other, so swapped
    // channels are noticed: entry 15 is 0xF0E169.
    for (std::uint32_t i = 0; i < 16; ++i) s.table.push_back(i * 0x100F07);
    s.topDown = true;
    cases.push_back({"FourBitTopDown", s, TableColours(s.table, s.pixels), 32, 16});
  }
  {
    DibDescription s = MakeDibDescription(3, 2, 8, {0, 17, 128, 200, 254, 255});
    s.table = ColourRamp(256, 0x010101);
    cases.push_back({"EightBitGrey", s, TableColours(s.table, s.pixels), 32, 256});
    // The pixels must come out the same from 3-byte table entries, but a core header hands out no
    // palette.
    s.header = DibHeaderKind::Core;
    cases.push_back({"EightBitCore", s, TableColours(s.table, s.pixels), 32, 0});
  }
  {  // biClrUsed 2 sends an 8-bit DIB down the monochrome road: bright entries become white
    DibDescription s = MakeDibDescription(4, 2, 8, {0, 1, 1, 0, 1, 0, 0, 1});
    s.clrUsed = 2;
    s.table = {0x202020, 0xE0E0E0};
    // Written out instead of taken from TableColours, because the bitmap does not keep the table's
    // colours: 0x202020 comes out as black and 0xE0E0E0 as white. The palette still has both
    // entries.
    const std::vector<std::uint32_t> mono{kBlack, kWhite, kWhite, kBlack, kWhite, kBlack, kBlack, kWhite};
    cases.push_back({"EightBitTwoColoursBottomUp", s, mono, 1, 2});
    s.topDown = true;
    cases.push_back({"EightBitTwoColoursTopDown", s, mono, 1, 2});
  }
  // Without masks the layout is five bits per channel, and a full channel of 31 must widen to 255.
  cases.push_back(
      {"SixteenBit555", MakeDibDescription(3, 1, 16, {0x7C00, 0x03E0, 0x001F}), {0xFF0000, 0x00FF00, 0x0000FF}, 32, 0});
  {  // the bits follow the three masks
    // Ignoring the masks would show: read as 5-5-5, 0xF800 has a red of 30 and not the full 31.
    DibDescription s = MakeDibDescription(3, 1, 16, {0xF800, 0x07E0, 0x001F});
    s.bitfields = true;
    s.redMask = 0xF800, s.greenMask = 0x07E0, s.blueMask = 0x001F;
    cases.push_back({"SixteenBit565Bitfields", s, {0xFF0000, 0x00FF00, 0x0000FF}, 32, 0});
    // A V4 header holds the masks inside itself, so here the bits are found by a different route.
    s.header = DibHeaderKind::V4;
    cases.push_back({"SixteenBit565V4", s, {0xFF0000, 0x00FF00, 0x0000FF}, 32, 0});
  }
  {
    // Three pixels take 9 bytes, padded to 12 per row. Every byte differs, so a swapped channel, a
    // shifted row or a flipped image cannot pass unnoticed.
    DibDescription s = MakeDibDescription(3, 2, 24, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x0A0B0C});
    cases.push_back({"TwentyFourFixedPalette", s, s.pixels, 32, 256});
    s.topDown = true;
    cases.push_back({"TwentyFourTopDown", s, s.pixels, 32, 256});
    // The same pixels under a V5 header come without the fixed palette.
    s.header = DibHeaderKind::V5;
    cases.push_back({"TwentyFourV5", s, s.pixels, 32, 0});
    s.header = DibHeaderKind::Info;
    s.topDown = false;
    s.clrUsed = 16;  // a 16-entry table: the bits start 40 + 64 bytes in
    // The table does not colour the pixels, but it replaces the fixed palette: 16 entries are
    // expected and not 256.
    s.table = ColourRamp(16, 0x010101);
    cases.push_back({"TwentyFourSixteenColourTable", s, s.pixels, 32, 16});
  }
  cases.push_back({"ThirtyTwoBit",
                   MakeDibDescription(2, 2, 32, {0x00112233, 0x00445566, 0x00778899, 0x00FFFFFF}),
                   {0x112233, 0x445566, 0x778899, 0xFFFFFF},
                   32,
                   0});
  return cases;
}

class DibToBitmapTest : public DibTest, public ::testing::WithParamInterface<ConversionCase> {};

// Runs every case without a window. The handle is checked first, as nothing after it means much
// without a real bitmap.
TEST_P(DibToBitmapTest, ConvertsEveryPixelAndConsumesTheDib) {
  const ConversionCase& c = GetParam();
  const std::vector<std::byte> dib = BuildDib(c.spec);
  const Conversion result = Convert(dib);
  ASSERT_NE(HandleValue(result.bitmap), 0u);
  // Failure has two values: 0 when GDI could not make the bitmap, and this one when the DIB was
  // refused.
  ASSERT_NE(result.bitmap, Pictavo::UnusableDibBitmap());
  const BITMAP info = Describe(result.bitmap);
  EXPECT_EQ(info.bmWidth, c.spec.width);
  EXPECT_EQ(info.bmHeight, c.spec.height);
  EXPECT_EQ(info.bmBitsPixel, c.bitsPixel);
  EXPECT_EQ(Pixels(result.bitmap), c.expected);
  // With no buffer given, GetPaletteEntries returns the number of entries.
  EXPECT_EQ(GetPaletteEntries(result.palette, 0, 0, nullptr), c.paletteEntries);
  // The count is also 0 for a handle that is no palette, such as the stale one, so the handle
  // itself has to be checked.
  if (c.paletteEntries == 0) {
    EXPECT_EQ(HandleValue(result.palette), 0u);
  }
  // GlobalSize gives 0 for a handle that is no longer valid, which is how the freeing is seen.
  EXPECT_EQ(GlobalSize(result.block), 0u) << "the DIB is freed";

  EXPECT_TRUE(DeleteObject(result.bitmap));
  // DeleteObject fails on a palette that is still selected into a device context, so its success
  // shows that the conversion put the old one back.
  if (result.palette != 0) {
    EXPECT_TRUE(DeleteObject(result.palette)) << "the palette is not left selected";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DibToBitmapTest, ::testing::ValuesIn(ConversionCases()),
                         [](const auto& info) { return info.param.name; });

// Entry 7 breaks out of the grey ramp with three different channels, because a grey would look
// right in either byte order. The only pixel uses entry 0, so the palette must carry entries that
// no pixel refers to.
TEST_F(DibTest, PaletteComesFromTheColourTable) {
  DibDescription spec = MakeDibDescription(1, 1, 8, {0});
  spec.table = ColourRamp(256, 0x010101);
  spec.table[7] = 0x302010;
  const Conversion result = Convert(BuildDib(spec));
  const std::vector<PALETTEENTRY> entries = Entries(result.palette);
  ASSERT_EQ(entries.size(), 256u);
  EXPECT_EQ(entries[7], (PALETTEENTRY{0x30, 0x20, 0x10, 0}));
  EXPECT_EQ(entries[255], (PALETTEENTRY{255, 255, 255, 0}));
  EXPECT_TRUE(DeleteObject(result.bitmap));
  EXPECT_TRUE(DeleteObject(result.palette));
}

// The other tests pass 0 as the window. This one passes a real one, created without WS_VISIBLE,
// that has to live until the conversion is done.
TEST_F(DibTest, ConvertsOnAWindowsDeviceContext) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &DefWindowProcA;
  windowClass.lpszClassName = "PictavoDibTestWindow";
  ASSERT_NE(RegisterClassA(&windowClass), 0);
  const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "dib", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
  ASSERT_NE(HandleValue(window), 0u);
  const Conversion result = Convert(BuildDib(MakeDibDescription(2, 1, 24, {0x123456, 0x654321})), window);
  EXPECT_EQ(Pixels(result.bitmap), (std::vector<std::uint32_t>{0x123456, 0x654321}));
  EXPECT_TRUE(DeleteObject(result.bitmap));
  EXPECT_TRUE(DeleteObject(result.palette));
  // The window goes before its class, since a class with a window left cannot be unregistered.
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(UnregisterClassA(windowClass.lpszClassName, 0));
}

#if !defined(_WIN32)  // the Linux stand-in's failing GDI
TEST_F(DibTest, BitmapGdiCannotMakeIsZeroButTheDibIsFreedAndThePaletteHandedOut) {
  Win32::FailNextBitmaps(1);
  const Conversion result = Convert(BuildDib(MakeDibDescription(1, 1, 24, {kWhite})), 0);
  // Set back to 0 before the checks, so no failure stays armed for a later bitmap.
  Win32::FailNextBitmaps(0);
  // The DIB itself was good, so the answer is 0 and not the value for a refused one. The caller
  // still gets a palette to delete.
  EXPECT_EQ(HandleValue(result.bitmap), 0u);
  EXPECT_EQ(GetPaletteEntries(result.palette, 0, 0, nullptr), 256u);
  EXPECT_EQ(GlobalSize(result.block), 0u);
  EXPECT_TRUE(DeleteObject(result.palette));
}
#endif

TEST_F(DibTest, HandlesThatCannotBeLockedGiveMinusOneAndNoPalette) {
  // Allocated and freed at once, to get a handle that is not null but no longer refers to a block.
  const HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 64);
  ASSERT_EQ(HandleValue(GlobalFree(freed)), 0u);
  for (const HGLOBAL handle : {HGLOBAL{0}, freed}) {
    // Made stale again for each handle, so the second pass cannot profit from the palette the
    // first one cleared.
    HPALETTE palette = kStalePalette;
    EXPECT_EQ(Pictavo::DibToBitmap(handle, palette, 0), Pictavo::UnusableDibBitmap());
    // Pins the number itself, -1 in 32 bits, and not just equality with UnusableDibBitmap.
    EXPECT_EQ(HandleValue(Pictavo::DibToBitmap(handle, palette, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(HandleValue(palette), 0u);
  }
}

// ---- DIBs that do not fit their block ------------------------------------------------------

void Put32(std::vector<std::byte>& dib, std::size_t at, std::uint32_t value) { std::memcpy(&dib[at], &value, 4); }

// The damage is done to the finished bytes, so each case starts from a well-formed DIB and differs
// from it by that change alone.
struct RefusalCase {
  std::string name;
  DibDescription spec;
  std::function<void(std::vector<std::byte>&)> damage;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<RefusalCase> RefusalCases() {
  // Its clrUsed is 0, so 256 entries are due. Cut to 140 bytes, the block has room for 25 of them.
  DibDescription indexed = MakeDibDescription(3, 2, 8, {1, 2, 3, 4, 5, 6});
  indexed.table = ColourRamp(256, 0x010101);
  // Two rows of 9 bytes, each padded to 12, follow the 40-byte header: 64 bytes. Dropping one byte
  // removes mere padding of the last row, and even that is refused.
  const DibDescription colour = MakeDibDescription(3, 2, 24, {1, 2, 3, 4, 5, 6});
  DibDescription core = indexed;
  core.header = DibHeaderKind::Core;
  // Three masks of 4 bytes follow the header, so a cut at 44 leaves only the first of them.
  DibDescription masks = MakeDibDescription(2, 1, 16, {1, 2});
  masks.bitfields = true;
  masks.redMask = 0xF800, masks.greenMask = 0x07E0, masks.blueMask = 0x001F;
  // The offsets given to Put32 are those of the 40-byte header: 0 its size, 4 width, 8 height, 12
  // planes with the bit count in the upper half, 16 compression, 32 biClrUsed.
  return {
      {"BitsOneByteShort", colour, [](auto& d) { d.pop_back(); }},
      {"TableCut", indexed, [](auto& d) { d.resize(40 + 100); }},
      {"CoreTableCut", core, [](auto& d) { d.resize(12 + 3 * 255); }},
      {"MasksCut", masks, [](auto& d) { d.resize(44); }},
      {"HeaderOnly", indexed, [](auto& d) { d.resize(40); }},
      {"HeaderCut", indexed, [](auto& d) { d.resize(20); }},
      {"SizeFieldCut", indexed, [](auto& d) { d.resize(2); }},
      {"HeaderSizeUnknown", colour, [](auto& d) { Put32(d, 0, 64); }},
      {"HeaderSizeTooSmall", colour, [](auto& d) { Put32(d, 0, 4); }},
      {"WidthZero", colour, [](auto& d) { Put32(d, 4, 0); }},
      {"WidthNegative", colour, [](auto& d) { Put32(d, 4, 0xFFFFFFFE); }},
      {"HeightZero", colour, [](auto& d) { Put32(d, 8, 0); }},
      {"BitCountThree", colour, [](auto& d) { Put32(d, 12, 1 | (3u << 16)); }},
      {"RunLengthCoded", indexed, [](auto& d) { Put32(d, 16, BI_RLE8); }},
      {"BitfieldsOnTwentyFour", colour, [](auto& d) { Put32(d, 16, BI_BITFIELDS); }},
      {"ClrUsedBeyondBitCount", indexed, [](auto& d) { Put32(d, 32, 257); }},
      {"ClrUsedBeyondTwoFiftySix", colour, [](auto& d) { Put32(d, 32, 300); }},
      // Rows whose size overflows: 2^31-1 pixels of 32 bits, 2^31-1 rows, in a small block.
      {"RowSizeOverflows", colour,
       [](auto& d) {
         // One such row takes 8,589,934,588 bytes, more than 32 bits can count, and all rows
         // together exceed a signed 64-bit number. A wrapped product could look small enough to
         // fit the block.
         Put32(d, 4, 0x7FFFFFFF);
         Put32(d, 8, 0x7FFFFFFF);
         Put32(d, 12, 1 | (32u << 16));
       }},
      {"TopDownMinimumHeight", colour, [](auto& d) { Put32(d, 8, 0x80000000); }},
  };
}

class DibRefusalTest : public DibTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DibRefusalTest, RefusedLikeAnUnlockableBlockAndFreed) {
  std::vector<std::byte> dib = BuildDib(GetParam().spec);
  // The damage has to come before Convert, which puts the bytes as they are now into the global
  // block.
  GetParam().damage(dib);
#if !defined(_WIN32)  // counted by the Linux stand-in only
  // Taken right before the conversion, so a difference afterwards can only come from that call.
  const std::size_t liveObjects = Win32::LiveGdiObjects();
#endif
  const Conversion result = Convert(dib);
  EXPECT_EQ(result.bitmap, Pictavo::UnusableDibBitmap());
  // The stale value must be gone, or a caller would go on to delete a palette it was never given.
  EXPECT_EQ(HandleValue(result.palette), 0u);
  EXPECT_EQ(GlobalSize(result.block), 0u) << "a refused DIB is still consumed";
#if !defined(_WIN32)  // counted by the Linux stand-in only
  EXPECT_EQ(Win32::LiveGdiObjects(), liveObjects) << "nothing was made for it";
#endif
}

INSTANTIATE_TEST_SUITE_P(Faults, DibRefusalTest, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(DibTest, DibWithRoomToSpareIsAccepted) {
  // Blocks are often larger than the DIB they carry.
  std::vector<std::byte> dib = BuildDib(MakeDibDescription(1, 1, 24, {0xABCDEF}));
  // The extra bytes lie behind the bits, so no offset inside the DIB moves. For this format the
  // computed size is a minimum and not an exact match.
  dib.resize(dib.size() + 100);
  const Conversion result = Convert(dib);
  EXPECT_EQ(Pixels(result.bitmap), std::vector<std::uint32_t>{0xABCDEF});
  EXPECT_TRUE(DeleteObject(result.bitmap));
  EXPECT_TRUE(DeleteObject(result.palette));
}

}  // namespace
}  // namespace Pictavo::Test
