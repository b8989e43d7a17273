// GetDIBits: a device bitmap read back as a DIB of the bit count asked for, and its header
// queries.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "tests/platform/gdi_test_fixture.h"

namespace Pictavo::Test {
namespace {

// Exercises GetDIBits through requests built in an InfoBuffer, a zeroed header with room for a
// colour table behind it. The parameterised test writes known colours into a bitmap, asks first
// for the header alone and then for the pixels, and turns the result back into a bitmap to compare
// colours. The remaining tests cover the description query with a bit count of zero, the colour
// table of an indexed format, and requests that must return 0. Each test deletes the bitmaps it
// creates, since the handles are plain values with no owner.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kWidth = 5;
constexpr int kHeight = 2;

// Room for any header GetDIBits fills and a 256-entry table.
struct InfoBuffer {
  // Zeroed on construction, so any field or table entry a test later finds non-zero was set by
  // Asking, by the test or by GetDIBits.
  std::vector<std::byte> bytes = std::vector<std::byte>(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
  BITMAPINFOHEADER& Header() { return Info()->bmiHeader; }
  // Copies the entry out of the raw bytes. The table starts right after the 40-byte header, so
  // entry 1 is at byte 44. i must stay below 256.
  RGBQUAD Entry(std::size_t i) {
    RGBQUAD entry;
    std::memcpy(&entry, bytes.data() + sizeof(BITMAPINFOHEADER) + i * sizeof entry, sizeof entry);
    return entry;
  }
  // A negative height asks for top-down rows. biSizeImage stays 0, so a correct size seen after
  // the call came from GetDIBits.
  static InfoBuffer Asking(std::uint16_t bits, int width, int height) {
    InfoBuffer buffer;
    buffer.Header().biSize = sizeof(BITMAPINFOHEADER);
    buffer.Header().biWidth = width;
    buffer.Header().biHeight = height;
    buffer.Header().biPlanes = 1;
    buffer.Header().biBitCount = bits;
    buffer.Header().biCompression = BI_RGB;
    return buffer;
  }
};

// With monochromeSource set, colours may hold only black and white, because the source bitmap can
// keep nothing else.
struct RoundTripCase {
  std::string name;
  std::uint16_t bitCount;
  bool topDown;
  bool monochromeSource;
  std::vector<std::uint32_t> colours;  // kWidth x kHeight, each exactly in the format's palette
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
  // messages instead of its raw bytes.
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class GdiGetDibitsTest : public GdiTest, public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  // Always writes the colours as a 24-bit DIB, whatever depth the case reads back, so the source
  // does not depend on the format under test. The caller must delete the returned bitmap. The
  // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
  HBITMAP Source(const RoundTripCase& c) {
    DibDescription spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.bitCount = 24;
    spec.pixels = c.colours;
    const std::vector<std::byte> dib = BuildDib(spec);
    const HBITMAP bitmap = c.monochromeSource ? CreateBitmap(kWidth, kHeight, 1, 1, nullptr)
                                              : CreateCompatibleBitmap(Screen(), kWidth, kHeight);
    EXPECT_EQ(SetDIBits(Screen(), bitmap, 0, kHeight, Bits(dib, spec), Info(dib), DIB_RGB_COLORS), kHeight);
    return bitmap;
  }
};

TEST_P(GdiGetDibitsTest, ReadsBackWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  const HBITMAP source = Source(c);
  InfoBuffer buffer = InfoBuffer::Asking(c.bitCount, kWidth, c.topDown ? -kHeight : kHeight);

  // Without bits: the header is completed, biSizeImage included.
  ASSERT_NE(GetDIBits(Screen(), source, 0, kHeight, nullptr, buffer.Info(), DIB_RGB_COLORS), 0);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, padded to 16, so two rows make
  // 32.
  const std::size_t imageSize = DibStride(kWidth, c.bitCount) * kHeight;
  ASSERT_EQ(buffer.Header().biSizeImage, imageSize);
  // The 0xEE fill makes bytes the call leaves unwritten stand out from the zeros a fresh buffer
  // would hold.
  std::vector<std::byte> bits(imageSize, std::byte{0xEE});
  ASSERT_EQ(GetDIBits(Screen(), source, 0, kHeight, bits.data(), buffer.Info(), DIB_RGB_COLORS), kHeight);

  // Written back through CreateDIBitmap, the pixels are the source's.
  const HBITMAP copy = CreateDIBitmap(Screen(), &buffer.Header(), CBM_INIT, bits.data(), buffer.Info(), DIB_RGB_COLORS);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(Pixels(copy), c.colours);

  // Below 24 bits the bytes are indexes whose meaning depends on the table GetDIBits chose, so
  // only the colours are compared there.
  if (c.bitCount >= 24) {  // and byte for byte what a DIB of those colours holds
    DibDescription spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.bitCount = c.bitCount;
    spec.topDown = c.topDown;
    spec.pixels = c.colours;
    const std::vector<std::byte> expected = BuildDib(spec);
    EXPECT_EQ(bits, std::vector<std::byte>(Bits(expected, spec), expected.data() + expected.size()));
  }
  EXPECT_TRUE(DeleteObject(copy));
  EXPECT_TRUE(DeleteObject(source));
}

// The eight-bit colours use only channel levels that are multiples of 0x33, and the deeper cases
// include neighbours such as 1, 2, 3 and 4, where a lost low bit would show. Names become test
// name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Formats, GdiGetDibitsTest,
    ::testing::Values(
        RoundTripCase{"OneBit",
                      1,
                      false,
                      false,
                      {kBlack, kWhite, kWhite, kBlack, kWhite, kWhite, kBlack, kBlack, kWhite, kBlack}},
        RoundTripCase{"OneBitFromMonochrome",
                      1,
                      true,
                      true,
                      {kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kWhite, kWhite, kWhite, kBlack}},
        RoundTripCase{
            "FourBitVgaColours",
            4,
            false,
            false,
            {0x800000, 0x008000, 0x808000, 0x000080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x00FFFF}},
        RoundTripCase{"EightBitCubeColours",
                      8,
                      true,
                      false,
                      {0x336699, 0xCC0033, kBlack, kWhite, 0x993366, 0x00FF99, 0x666666, 0xFFCC00, 0x3300CC, 0x99CCFF}},
        RoundTripCase{
            "TwentyFourBottomUp", 24, false, false, {0x010203, 0x102030, 0xABCDEF, 0xFEDCBA, 0x7F8081, 0, 1, 2, 3, 4}},
        RoundTripCase{
            "TwentyFourTopDown", 24, true, false, {0x010203, 0x102030, 0xABCDEF, 0xFEDCBA, 0x7F8081, 0, 1, 2, 3, 4}},
        RoundTripCase{
            "ThirtyTwoTopDown", 32, true, false, {0x010203, 0x102030, 0xABCDEF, 0xFEDCBA, 0x7F8081, 0, 1, 2, 3, 4}},
        RoundTripCase{"TwentyFourFromMonochrome",
                      24,
                      false,
                      true,
                      {kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kWhite, kWhite, kWhite, kBlack}}),
    [](const auto& info) { return info.param.name; });

// The expected sizes include row padding: 33 pixels at 1 bit need 5 bytes, padded to 8, so two
// rows give 16. A width of 32 would fit in 4 bytes and not test the step up.
TEST_F(GdiTest, GetDIBitsDescribesTheBitmapWhenAskedForBitCountZero) {
  struct {
    HBITMAP bitmap;
    WORD bits;
    DWORD sizeImage;
  } const cases[] = {
      {CreateCompatibleBitmap(Screen(), 3, 2), 32, 3 * 4 * 2},
      {CreateBitmap(33, 2, 1, 1, nullptr), 1, 8 * 2},
  };
  for (const auto& c : cases) {
    // Width and height are sent as 0 too, so the dimensions checked below can only come from the
    // bitmap.
    InfoBuffer buffer = InfoBuffer::Asking(0, 0, 0);
    EXPECT_NE(GetDIBits(Screen(), c.bitmap, 0, 0, nullptr, buffer.Info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(buffer.Header().biWidth, c.bits == 1 ? 33 : 3);
    EXPECT_EQ(buffer.Header().biHeight, 2);
    EXPECT_EQ(buffer.Header().biBitCount, c.bits);
    EXPECT_EQ(buffer.Header().biSizeImage, c.sizeImage);
    EXPECT_TRUE(DeleteObject(c.bitmap));
  }
}

// No bits are requested, yet the table must be filled. Entry 0 is black, which the zeroed buffer
// already holds, so it is the white entry 1 that proves the table was written.
TEST_F(GdiTest, GetDIBitsFillsTheColourTableOfIndexedFormats) {
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), 1, 1);
  InfoBuffer buffer = InfoBuffer::Asking(1, 1, 1);
  ASSERT_NE(GetDIBits(Screen(), bitmap, 0, 1, nullptr, buffer.Info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(buffer.Entry(0).rgbRed, 0);
  EXPECT_EQ(buffer.Entry(1).rgbRed, 255);
  EXPECT_EQ(buffer.Entry(1).rgbGreen, 255);
  EXPECT_EQ(buffer.Entry(1).rgbBlue, 255);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiTest, GetDIBitsRefusesWhatItCannotDo) {
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), 2, 2);
  std::vector<std::byte> bits(64);
  struct Case {
    const char* name;
    HDC dc;
    HBITMAP bitmap;
    std::uint16_t bitCount;
    DWORD compression;
    UINT start;
    UINT lines;
    UINT usage;
  } const cases[] = {
      {"UnknownDc", 0x4321, bitmap, 24, BI_RGB, 0, 2, DIB_RGB_COLORS},
      {"UnknownBitmap", Screen(), 0x4321, 24, BI_RGB, 0, 2, DIB_RGB_COLORS},
      {"Bitfields", Screen(), bitmap, 16, BI_BITFIELDS, 0, 2, DIB_RGB_COLORS},
      {"Compressed", Screen(), bitmap, 8, BI_RLE8, 0, 2, DIB_RGB_COLORS},
      {"OddBitCount", Screen(), bitmap, 7, BI_RGB, 0, 2, DIB_RGB_COLORS},
      {"LinesPastTheEnd", Screen(), bitmap, 24, BI_RGB, 1, 2, DIB_RGB_COLORS},
      {"PaletteIndices", Screen(), bitmap, 24, BI_RGB, 0, 2, DIB_PAL_COLORS},
  };
  for (const Case& c : cases) {
    // A fresh buffer for each case keeps anything one call writes from reaching the next.
    InfoBuffer buffer = InfoBuffer::Asking(c.bitCount, 2, 2);
    buffer.Header().biCompression = c.compression;
    EXPECT_EQ(GetDIBits(c.dc, c.bitmap, c.start, c.lines, bits.data(), buffer.Info(), c.usage), 0) << c.name;
  }
  EXPECT_EQ(GetDIBits(Screen(), bitmap, 0, 2, bits.data(), nullptr, DIB_RGB_COLORS), 0);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiTest, GetDIBitsRefusesACoreHeaderWithoutReadingPastIt) {
  // A 24-bit BITMAPCOREHEADER (12 bytes, no colour table) in a block exactly that long: the
  // stand-in offers only info headers, and must learn that from the size field alone.
  const HBITMAP bitmap = CreateCompatibleBitmap(Screen(), 2, 2);
  // In a BITMAPINFOHEADER biBitCount sits at byte 14, so reading even that field would already
  // leave this 12-byte block.
  std::vector<std::byte> core(12);
  const std::uint32_t size = 12;
  const std::uint16_t fields[] = {2, 2, 1, 24};  // width, height, planes, bits
  std::memcpy(core.data(), &size, sizeof size);
  std::memcpy(core.data() + 4, fields, sizeof fields);
  const std::vector<std::byte> sent = core;
  std::vector<std::byte> bits(64);
  EXPECT_EQ(GetDIBits(Screen(), bitmap, 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(core.data()), DIB_RGB_COLORS),
            0);
  // The refused call must also leave the caller's header untouched.
  EXPECT_EQ(core, sent);
  EXPECT_TRUE(DeleteObject(bitmap));
}

}  // namespace
}  // namespace Pictavo::Test
