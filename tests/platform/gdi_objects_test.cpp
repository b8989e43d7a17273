// GDI objects: palettes, device contexts and what can be selected into them, bitmaps made
// from device bits, handle validation and live counting.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/gdi_test_fixture.h"
#include "tests/platform/recording_window.h"

namespace Pictavo::Test {
namespace {

// What RealizePalette returns for a handle that is no DC; 0 cannot stand for failure, as it is the
// answer for the default palette.
constexpr UINT kGdiError = 0xFFFFFFFF;

// A LOGPALETTE of three entries, laid out as Win32 lays it out.
struct ThreeColourPalette {
  WORD version = 0x300;
  WORD count = 3;
  PALETTEENTRY entries[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
  // LOGPALETTE declares a single palPalEntry, so further entries have to follow it in memory, as
  // they do here.
  const LOGPALETTE* Get() const { return reinterpret_cast<const LOGPALETTE*>(this); }
};
// The cast in Get depends on this: two WORDs put the entries at offset 4 in both types.
static_assert(offsetof(ThreeColourPalette, entries) == offsetof(LOGPALETTE, palPalEntry));

// Compares field by field, peFlags included, because PALETTEENTRY has no operator==.
bool SameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

TEST_F(GdiTest, PaletteKeepsItsEntries) {
  const ThreeColourPalette source;
  const HPALETTE palette = CreatePalette(source.Get());
  // Handles given out start at 32; UnknownAndDeletedHandlesFailWithoutEffect relies on this when
  // it uses 31 as an unknown one.
  ASSERT_GE(palette, 32u);

  WORD count = 0;
  // For a palette GetObjectA yields just the entry count, a WORD; a null buffer asks for the size
  // needed.
  EXPECT_EQ(GetObjectA(palette, 0, nullptr), static_cast<int>(sizeof(WORD)));
  EXPECT_EQ(GetObjectA(palette, sizeof count, &count), static_cast<int>(sizeof(WORD)));
  EXPECT_EQ(count, 3);
  // With no buffer the call returns the total number of entries, whatever range is asked for.
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);

  PALETTEENTRY read[10]{};
  // Ten entries are asked for from index 1 of 3, so 3 - 1 = 2 come back.
  EXPECT_EQ(GetPaletteEntries(palette, 1, 10, read), 2u);  // only what exists from the start
  EXPECT_TRUE(SameEntry(read[0], source.entries[1]));
  EXPECT_TRUE(SameEntry(read[1], source.entries[2]));
  // Index 3 is one past the last entry, so nothing is copied.
  EXPECT_EQ(GetPaletteEntries(palette, 3, 1, read), 0u);
  EXPECT_TRUE(DeleteObject(palette));
}

TEST_F(GdiTest, CreatePaletteRefusesMalformedRecords) {
  // Each record is wrong in one field only, so each refusal has a single cause.
  ThreeColourPalette wrongVersion;
  wrongVersion.version = 0x200;
  ThreeColourPalette empty;
  empty.count = 0;
  EXPECT_EQ(CreatePalette(wrongVersion.Get()), 0u);
  EXPECT_EQ(CreatePalette(empty.Get()), 0u);
  EXPECT_EQ(CreatePalette(nullptr), 0u);
}

TEST_F(GdiTest, SelectedPaletteCannotBeDeletedUntilTheDefaultReturns) {
  const ThreeColourPalette source;
  const HPALETTE palette = CreatePalette(source.Get());
  // The returned handle has to be kept: selecting it again is what frees the palette for deletion
  // below.
  const HPALETTE defaultPalette = SelectPalette(Screen(), palette, FALSE);
  ASSERT_NE(defaultPalette, 0u);
  // The count covers the selected palette's three entries; with the default palette back it is 0.
  EXPECT_EQ(RealizePalette(Screen()), 3u);
  EXPECT_FALSE(DeleteObject(palette));

  EXPECT_EQ(SelectPalette(Screen(), defaultPalette, FALSE), palette);
  EXPECT_EQ(RealizePalette(Screen()), 0u);
  EXPECT_TRUE(DeleteObject(palette));
  // The default palette is a stock object: deleting it succeeds and changes nothing.
  EXPECT_TRUE(DeleteObject(defaultPalette));
  EXPECT_EQ(GetPaletteEntries(defaultPalette, 0, 0, nullptr), 20u);
}

TEST_F(GdiTest, ReleasingADcDropsItsPaletteSelection) {
  const ThreeColourPalette source;
  const HPALETTE palette = CreatePalette(source.Get());
  const HDC dc = GetDC(0);
  // The palette is left selected on purpose: the DeleteObject below can succeed only if ReleaseDC
  // ended the selection.
  EXPECT_NE(SelectPalette(dc, palette, TRUE), 0u);
  EXPECT_EQ(ReleaseDC(0, dc), 1);
  EXPECT_TRUE(DeleteObject(palette));
}

TEST_F(GdiTest, UnknownAndDeletedHandlesFailWithoutEffect) {
  // Deleted before the palette and second bitmap are made: if either were given the same handle
  // value, the deleted handle would name a live object and the checks below would fail.
  const HBITMAP deleted = CreateBitmap(1, 1, 1, 1, nullptr);
  ASSERT_TRUE(DeleteObject(deleted));
  const ThreeColourPalette source;
  const HPALETTE palette = CreatePalette(source.Get());
  const HBITMAP bitmap = CreateBitmap(1, 1, 1, 1, nullptr);
  BITMAP info{};
  for (const HANDLE handle : {HANDLE{0}, HANDLE{31}, HANDLE{0x12345}, deleted}) {
    EXPECT_FALSE(DeleteObject(handle)) << handle;
    EXPECT_EQ(GetObjectA(handle, sizeof info, &info), 0) << handle;
    EXPECT_EQ(SelectPalette(Screen(), handle, FALSE), 0u) << handle;
    EXPECT_EQ(GetPaletteEntries(handle, 0, 0, nullptr), 0u) << handle;
    EXPECT_EQ(RealizePalette(handle), kGdiError) << handle;
    EXPECT_EQ(ReleaseDC(0, handle), 0) << handle;
    EXPECT_FALSE(DeleteDC(handle)) << handle;
    // CreateCompatibleDC accepts 0 and makes a DC like the screen's, so the zero handle is swapped
    // for an unknown one here.
    EXPECT_EQ(CreateCompatibleDC(handle == 0 ? 0x12345 : handle), 0u) << handle;
  }
  // Handles of the wrong kind.
  EXPECT_EQ(SelectPalette(Screen(), bitmap, FALSE), 0u);
  EXPECT_EQ(GetPaletteEntries(bitmap, 0, 0, nullptr), 0u);
  EXPECT_FALSE(DeleteObject(Screen()));  // DCs go with ReleaseDC
  EXPECT_EQ(GetObjectA(Screen(), sizeof info, &info), 0);
  EXPECT_EQ(GetObjectA(bitmap, sizeof info - 1, &info), 0);  // buffer too small
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(palette));
}

TEST_F(GdiTest, LiveObjectsCountEveryKind) {
  // The fixture's screen DC is already counted, so the test compares differences and not absolute
  // numbers.
  const std::size_t before = Win32::LiveGdiObjects();
  const ThreeColourPalette source;
  const HPALETTE palette = CreatePalette(source.Get());
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), 4, 4);
  const HDC window = GetDC(0);
  const HDC memory = CreateCompatibleDC(0);
  EXPECT_EQ(Win32::LiveGdiObjects(), before + 4);
  for (const HANDLE handle : {palette, bitmap, window, memory}) EXPECT_GE(handle, 32u);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(ReleaseDC(0, window), 1);
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(Win32::LiveGdiObjects(), before);
}

// ---- Device contexts -----------------------------------------------------------------------

class GdiWindowDcTest : public RecordingWindowTest {
 private:
  // Built after the base class and destroyed before it, and so after TearDown: the count spans
  // SetUp, the test body and TearDown.
  GdiLeakCheck FLeakCheck;
};

TEST_F(GdiWindowDcTest, WindowDcGoesBackToItsWindowOnly) {
  const HWND window = Create();
  const HWND other = Create();
  const HDC dc = GetDC(window);
  ASSERT_NE(dc, 0u);
  EXPECT_FALSE(DeleteDC(dc));          // not a memory DC
  EXPECT_EQ(ReleaseDC(0, dc), 0);      // not the screen's
  EXPECT_EQ(ReleaseDC(other, dc), 0);  // not the other window's
  // Succeeds only if the three refused calls above left the DC alive.
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_EQ(ReleaseDC(window, dc), 0);  // already released
  EXPECT_TRUE(DestroyWindow(other));
  EXPECT_TRUE(DestroyWindow(window));
}

TEST_F(GdiWindowDcTest, DestroyedWindowGetsNoDc) {
  const HWND gone = Create();
  ASSERT_TRUE(DestroyWindow(gone));
  // One handle that used to be valid and one that names no window get the same answer.
  EXPECT_EQ(GetDC(gone), 0u);
  EXPECT_EQ(GetDC(0x7777), 0u);
}

TEST_F(GdiTest, MemoryDcTakesTheFormatOfItsBitmap) {
  const HDC memory = CreateCompatibleDC(Screen());
  ASSERT_NE(memory, 0u);
  const HBITMAP mono = CreateCompatibleBitmap(memory, 2, 2);  // the stock 1x1 mono bitmap is in
  EXPECT_EQ(Describe(mono).bmBitsPixel, 1);

  const HBITMAP colour = CreateCompatibleBitmap(Screen(), 2, 2);
  // SelectObject returns the bitmap it replaces; stock goes back in later so that colour can be
  // deleted.
  const HBITMAP stock = SelectObject(memory, colour);
  ASSERT_NE(stock, 0u);
  // The same call on the same DC gave 1 bit above; only the selected bitmap has changed.
  const HBITMAP second = CreateCompatibleBitmap(memory, 2, 2);
  EXPECT_EQ(Describe(second).bmBitsPixel, 32);

  EXPECT_EQ(SelectObject(Screen(), mono), 0u);  // bitmaps go into memory DCs only
  const HDC other = CreateCompatibleDC(0);
  EXPECT_EQ(SelectObject(other, colour), 0u);  // and into one at a time
  EXPECT_FALSE(DeleteObject(colour));          // not while selected

  // Also shows that the refused SelectObject and DeleteObject calls left colour selected in
  // memory.
  EXPECT_EQ(SelectObject(memory, stock), colour);
  EXPECT_TRUE(DeleteObject(colour));
  // Left selected when the DC goes, so deleting mono afterwards proves that DeleteDC released it.
  EXPECT_NE(SelectObject(other, mono), 0u);
  EXPECT_TRUE(DeleteDC(other));  // its bitmap is free again
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(second));
  EXPECT_TRUE(DeleteDC(memory));
}

// ---- Bitmaps -------------------------------------------------------------------------------

TEST_F(GdiTest, CreateBitmapTakesRowsInDeviceFormat) {
  // Monochrome rows are padded to 16 bits: 17 pixels take 4 bytes.
  const unsigned char monoBits[] = {0x80, 0x00, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00};
  const HBITMAP mono = CreateBitmap(17, 2, 1, 1, monoBits);
  ASSERT_NE(mono, 0u);
  const BITMAP monoInfo = Describe(mono);
  EXPECT_EQ(monoInfo.bmWidthBytes, 4);
  EXPECT_EQ(monoInfo.bmBitsPixel, 1);
  EXPECT_EQ(monoInfo.bmPlanes, 1);
  // The highest bit of a byte is the leftmost pixel and a set bit is white. Row 0 is 80 00 80,
  // setting pixels 0 and 16; row 1 is 00 01, setting pixel 15, which is 17 + 15 = 32 in the list.
  std::vector<std::uint32_t> expected(34, 0x000000);
  expected[0] = expected[16] = expected[17 + 15] = 0xFFFFFF;
  EXPECT_EQ(Pixels(mono), expected);

  // The fourth byte differs between the two pixels, FF and 00, to show that it does not reach the
  // colours read back.
  const unsigned char colourBits[] = {0x30, 0x20, 0x10, 0xFF, 0x01, 0x02, 0x03, 0x00};  // B, G, R, X
  const HBITMAP colour = CreateBitmap(2, 1, 1, 32, colourBits);
  ASSERT_NE(colour, 0u);
  EXPECT_EQ(Describe(colour).bmWidthBytes, 8);
  EXPECT_EQ(Pixels(colour), (std::vector<std::uint32_t>{0x102030, 0x030201}));
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(colour));
}

TEST_F(GdiTest, CreateBitmapRefusesFormatsAndSizesItCannotHold) {
  struct {
    int width, height;
    // In turn: two depths that are neither 1 nor 32 bits, two planes, zero width, zero height and
    // a negative width.
    UINT planes, bits;
  } const cases[] = {{1, 1, 1, 8}, {1, 1, 1, 24}, {1, 1, 2, 1}, {0, 1, 1, 1}, {1, 0, 1, 32}, {-1, 1, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(CreateBitmap(c.width, c.height, c.planes, c.bits, nullptr), 0u)
        << c.width << "x" << c.height << " " << c.planes << "/" << c.bits;
  }
}

}  // namespace
}  // namespace Pictavo::Test
