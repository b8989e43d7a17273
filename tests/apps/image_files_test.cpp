// The image writers on DIBs as sources deliver them: each file holds the page at the DIB's own
// depth (grey as grey, a palette as a palette, black and white as 1 bit, colour as RGB), every
// pixel as the DIB has it in either row order, with the DIB's resolution; TIFF pages are
// compressed without loss unless asked not to be. The files are read back by libpng and
// libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "apps/common/image_files.h"
#include "apps/common/raster_image.h"
#include "tests/e2e/decoded_image.h"
#include "tests/support/dib_builder.h"
#include "tests/support/scratch_directory.h"

namespace Pictavo::Test {
namespace {

namespace Images = Pictavo::Images;
using EndToEnd::Picture;

// 300 / 0.0254 rounds to 11811 and 150 / 0.0254 to 5906. The two axes differ so that a writer
// which swaps them fails the tests.
constexpr std::int32_t kXPelsPerMeter = 11811;  // 300 dpi
constexpr std::int32_t kYPelsPerMeter = 5906;   // 150 dpi

// One DIB and what the files made from it must report. Because bits counts one sample, a 24-bit or
// 32-bit colour page expects 8.
struct PageCase {
  std::string name;
  DibDescription dib;
  int pngColorType;
  int tiffPhotometric;
  int bits;  // per sample in the files
  std::uint16_t tiffCompression;
  friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

// Scatters the values by a multiplication that wraps at 32 bits, so a shifted or swapped pixel
// shows, yet every run gets the same ones. The shift leaves 25 bits, enough for a modulo of 2^24.
// With salt 1 and modulo 2 the first value is 20737779 % 2 = 1.
std::vector<std::uint32_t> Values(std::size_t count, std::uint32_t modulo, std::uint32_t salt) {
  std::vector<std::uint32_t> values;
  for (std::uint32_t i = 0; i < count; ++i) values.push_back(((i + salt) * 2654435761u >> 7) % modulo);
  return values;
}

// Five pixel formats in both row orders make ten cases. At a width of 21 a 1-bit row fills 21 of
// its 32 bits, and a 24-bit row has 63 bytes stored as 64, so a writer that ignores the padding
// skews the picture.
std::vector<PageCase> PageCases() {
  constexpr int kWidth = 21, kHeight = 5;  // rows that need padding at every depth
  const std::size_t pixels = kWidth * kHeight;
  std::vector<PageCase> cases;
  for (const bool topDown : {false, true}) {
    const std::string order = topDown ? "TopDown" : "BottomUp";
    DibDescription bw = MakeDibDescription(kWidth, kHeight, 1, Values(pixels, 2, 1));
    bw.table = {0x000000, 0xFFFFFF};
    DibDescription grey = MakeDibDescription(kWidth, kHeight, 8, Values(pixels, 256, 2));
    // Both this DIB and the 4-bit one carry a colour table, but this one must come out as grey and
    // the other as a palette.
    grey.table = ColourRamp(256, 0x010101);
    DibDescription palette = MakeDibDescription(kWidth, kHeight, 4, Values(pixels, 16, 3));
    palette.table = ColourRamp(16, 0x0B1D2F);
    DibDescription colour = MakeDibDescription(kWidth, kHeight, 24, Values(pixels, 1u << 24, 4));
    // The modulo keeps the fourth byte of each pixel at 0; the files are expected to hold three
    // samples of 8 bits.
    DibDescription wide = MakeDibDescription(kWidth, kHeight, 32, Values(pixels, 1u << 24, 5));
    for (DibDescription* d : {&bw, &grey, &palette, &colour, &wide}) d->topDown = topDown;
    cases.push_back({"BlackAndWhite" + order, bw, EndToEnd::kPngGrey, EndToEnd::kTiffMinIsBlack, 1,
                     COMPRESSION_CCITTFAX4});
    cases.push_back({"Grey" + order, grey, EndToEnd::kPngGrey, EndToEnd::kTiffMinIsBlack, 8, COMPRESSION_ADOBE_DEFLATE});
    cases.push_back(
        {"Palette" + order, palette, EndToEnd::kPngPalette, EndToEnd::kTiffPalette, 4, COMPRESSION_ADOBE_DEFLATE});
    cases.push_back({"Colour" + order, colour, EndToEnd::kPngRgb, EndToEnd::kTiffRgb, 8, COMPRESSION_ADOBE_DEFLATE});
    cases.push_back({"ThirtyTwoBits" + order, wide, EndToEnd::kPngRgb, EndToEnd::kTiffRgb, 8, COMPRESSION_ADOBE_DEFLATE});
  }
  return cases;
}

// The DIB's pixels as colours, row 0 at the top.
Picture Expected(const DibDescription& dib) {
  Picture picture{dib.width, dib.height, {}};
  // Up to 8 bits the pixels are indexes and become colours through the table; above that they are
  // colours already. The row order is not consulted, so both orders of a format must give the same
  // picture.
  picture.pixels = dib.bitCount <= 8 ? TableColours(dib.table, dib.pixels) : dib.pixels;
  for (std::uint32_t& p : picture.pixels) p &= 0xFFFFFF;
  return picture;
}

// Offsets 24 and 28 are the horizontal and vertical pixels per metre in a BITMAPINFOHEADER, stored
// low byte first: 11811 is 0x2E23 and becomes 23 2E 00 00. The DIB must hold at least 32 bytes. It
// is taken by value, so the caller's stays unchanged.
std::vector<std::byte> WithResolution(std::vector<std::byte> dib) {
  for (int i = 0; i < 4; ++i) {
    dib[24 + static_cast<std::size_t>(i)] = static_cast<std::byte>(kXPelsPerMeter >> (8 * i));
    dib[28 + static_cast<std::size_t>(i)] = static_cast<std::byte>(kYPelsPerMeter >> (8 * i));
  }
  return dib;
}

// PNG stores its numbers high byte first, the reverse of the DIB. The caller makes sure that four
// bytes exist at this position.
std::uint32_t BigEndian32(const std::vector<std::byte>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | std::to_integer<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

class ImageFilesTest : public ::testing::TestWithParam<PageCase> {
 protected:
  std::filesystem::path File(const char* name) const { return FDirectory / name; }

 private:
  ScratchDirectory FDirectory{"image-files"};
};

TEST_P(ImageFilesTest, PngHoldsThePageAtItsDepthWithItsResolution) {
  const PageCase& c = GetParam();
  const std::vector<std::byte> dib = WithResolution(BuildDib(c.dib));
  const std::optional<Images::RasterImage> image = Images::DecodePackedDib(dib);
  ASSERT_TRUE(image.has_value());
  Images::WritePng(File("page.png"), *image);

  const std::optional<EndToEnd::PngFile> png = EndToEnd::ReadPng(File("page.png"));
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->colorType, c.pngColorType);
  EXPECT_EQ(png->bitDepth, c.bits);
  EXPECT_TRUE(EndToEnd::SamePicture(Expected(c.dib), png->picture));

  // pHYs: pixels per unit across and down, then the unit (1: the metre).
  const std::optional<std::vector<std::byte>> bytes = EndToEnd::ReadFileBytes(File("page.png"));
  ASSERT_TRUE(bytes.has_value());
  // The chunks begin after the 8-byte PNG signature.
  std::size_t at = 8;
  bool found = false;
  while (at + 8 <= bytes->size()) {
    const std::uint32_t length = BigEndian32(*bytes, at);
    // The 9 data bytes of pHYs start 8 bytes into the chunk, after length and type, and so end at
    // 17. Without that bound a truncated file would be read past its end.
    if (std::memcmp(bytes->data() + at + 4, "pHYs", 4) == 0 && length == 9 && at + 17 <= bytes->size()) {
      EXPECT_EQ(BigEndian32(*bytes, at + 8), static_cast<std::uint32_t>(kXPelsPerMeter));
      EXPECT_EQ(BigEndian32(*bytes, at + 12), static_cast<std::uint32_t>(kYPelsPerMeter));
      EXPECT_EQ((*bytes)[at + 16], std::byte{1});
      found = true;
      break;
    }
    // Length, type and checksum take 4 bytes each and are not part of the length: from 8, an IHDR
    // of 13 bytes leads to 33.
    at += 12 + length;
  }
  EXPECT_TRUE(found) << "no pHYs chunk";
}

TEST_P(ImageFilesTest, TiffHoldsThePageCompressedOrNotWithItsResolution) {
  const PageCase& c = GetParam();
  const std::vector<std::byte> dib = WithResolution(BuildDib(c.dib));
  const std::optional<Images::RasterImage> image = Images::DecodePackedDib(dib);
  ASSERT_TRUE(image.has_value());
  struct Written {
    const char* file;
    Images::TiffCompression compression;
    std::uint16_t expected;
  };
  for (const Written w : {Written{"lossless.tif", Images::TiffCompression::Lossless, c.tiffCompression},
                          Written{"plain.tif", Images::TiffCompression::None, COMPRESSION_NONE}}) {
    SCOPED_TRACE(w.file);
    {
      // The inner block ends the writer's life before the file is read back; nothing here closes
      // it explicitly.
      Images::TiffWriter writer(File(w.file), w.compression);
      writer.AddPage(*image);
    }
    const std::vector<EndToEnd::TiffPage> pages = EndToEnd::ReadTiff(File(w.file));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].photometric, c.tiffPhotometric);
    EXPECT_EQ(pages[0].bitsPerSample, c.bits);
    EXPECT_TRUE(EndToEnd::SamePicture(Expected(c.dib), pages[0].picture));

    TIFF* tiff = TIFFOpen(File(w.file).c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    // TIFFGetField writes through untyped variable arguments, so these types must match the tags
    // exactly: 16 bits for compression and unit, float for the resolutions.
    std::uint16_t compression = 0, unit = 0;
    float x = 0, y = 0;
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression));
    EXPECT_EQ(compression, w.expected);
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit));
    EXPECT_EQ(unit, RESUNIT_CENTIMETER);
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x));
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y));
    // 11811 pixels per metre are 118.11 per centimetre, the unit checked above.
    EXPECT_FLOAT_EQ(x, 118.11f);
    EXPECT_FLOAT_EQ(y, 59.06f);
    // The checks since the file was opened are EXPECTs, so a failed one still reaches this call
    // and the handle is released.
    TIFFClose(tiff);
  }
}

// PNM files through the stream writer: PBM for black and white, PGM for grey, PPM for colour
// and a palette, every pixel as the DIB has it.
TEST_P(ImageFilesTest, PnmHoldsThePageInTheNetpbmFormatThatFitsIt) {
  const PageCase& c = GetParam();
  const std::vector<std::byte> dib = BuildDib(c.dib);
  const std::optional<Images::RasterImage> image = Images::DecodePackedDib(dib);
  ASSERT_TRUE(image.has_value());
  const char expected = c.pngColorType != EndToEnd::kPngGrey ? '6' : c.bits == 1 ? '4' : '5';
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(File("page.pgm").c_str(), "wb"), &std::fclose);
    ASSERT_NE(file, nullptr);
    Images::WritePnm(file.get(), "page.pgm", *image);
  }
  const std::optional<EndToEnd::PnmFile> pnm = EndToEnd::ReadPnm(File("page.pgm"));
  ASSERT_TRUE(pnm.has_value());
  EXPECT_EQ(pnm->kind, expected);
  EXPECT_TRUE(EndToEnd::SamePicture(Expected(c.dib), pnm->picture));
}

// The palettes PNM has a format of its own for beside the 8-bit ramp: 16 greys keep their 16
// levels, and black and white in either order is PBM.
TEST(PnmFileTest, SixteenGreysAndAReversedBlackAndWhiteKeepTheirOwnFormats) {
  ScratchDirectory dir{"pnm-files"};
  constexpr int kWidth = 13, kHeight = 3;
  DibDescription grey = MakeDibDescription(kWidth, kHeight, 4, Values(kWidth * kHeight, 16, 7));
  grey.table = ColourRamp(16, 0x111111);
  DibDescription reversed = MakeDibDescription(kWidth, kHeight, 1, Values(kWidth * kHeight, 2, 8));
  reversed.table = {0xFFFFFF, 0x000000};
  struct Case {
    const char* name;
    const DibDescription& dib;
    char kind;
    int maxValue;
  };
  for (const Case& c : {Case{"grey16.pgm", grey, '5', 15}, Case{"reversed.pbm", reversed, '4', 1}}) {
    SCOPED_TRACE(c.name);
    const std::vector<std::byte> dib = BuildDib(c.dib);
    const std::optional<Images::RasterImage> image = Images::DecodePackedDib(dib);
    ASSERT_TRUE(image.has_value());
    const std::filesystem::path path = dir / c.name;
    {
      std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
      ASSERT_NE(file, nullptr);
      Images::WritePnm(file.get(), c.name, *image);
    }
    const std::optional<EndToEnd::PnmFile> pnm = EndToEnd::ReadPnm(path);
    ASSERT_TRUE(pnm.has_value());
    EXPECT_EQ(pnm->kind, c.kind);
    EXPECT_EQ(pnm->maxValue, c.maxValue);
    EXPECT_TRUE(EndToEnd::SamePicture(Expected(c.dib), pnm->picture));
  }
}

// A colour page of 2.5 MB, many times the writers' strips and bands of about 64 KiB.
struct LargePage {
  static constexpr int kWidth = 701, kHeight = 1203;
  DibDescription colour;
  std::vector<std::byte> dib;
  std::optional<Images::RasterImage> image;
  LargePage(bool topDown, std::uint32_t salt)
      : colour(MakeDibDescription(kWidth, kHeight, 24, Values(std::size_t{kWidth} * kHeight, 1u << 24, salt))) {
    colour.topDown = topDown;
    dib = BuildDib(colour);
    image = Images::DecodePackedDib(dib);
  }
};

// A .bmp page larger than the writer's band of rows: every band, the short last one included,
// lies at its place bottom up, in both of the DIB's row orders.
TEST(BmpBandsTest, APageOfManyBandsReadsBackWhole) {
  ScratchDirectory dir{"bmp-bands"};
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    const LargePage page(topDown, 9);  // 39 bands, the last short
    ASSERT_TRUE(page.image.has_value());
    const std::filesystem::path file = dir / "bands.bmp";
    Images::WriteBmp(file.string(), *page.image);
    const std::optional<std::vector<std::byte>> bytes = EndToEnd::ReadFileBytes(file);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_GT(bytes->size(), 14u);
    const std::optional<EndToEnd::Dib> read = EndToEnd::DecodeDib(std::span(*bytes).subspan(14));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(EndToEnd::SamePicture(Expected(page.colour), read->picture));
  }
}

// A stored page larger than one strip: every strip, the short last one included, holds its rows
// in order, in both of the DIB's row orders.
TEST(StoredTiffTest, APageOfManyStripsReadsBackWhole) {
  ScratchDirectory dir{"stored-tiff"};
  constexpr int kWidth = 701, kHeight = 1203;  // 2.5 MB of colour: 39 strips, the last short
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    DibDescription colour = MakeDibDescription(kWidth, kHeight, 24, Values(std::size_t{kWidth} * kHeight, 1u << 24, 6));
    colour.topDown = topDown;
    const std::vector<std::byte> dib = BuildDib(colour);
    const std::optional<Images::RasterImage> image = Images::DecodePackedDib(dib);
    ASSERT_TRUE(image.has_value());
    const std::string file = (dir / "stored.tif").string();
    {
      Images::TiffWriter writer(file, Images::TiffCompression::None);
      writer.AddPage(*image);
    }
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    EXPECT_GT(TIFFNumberOfStrips(tiff), 1u);
    TIFFClose(tiff);
    const std::vector<EndToEnd::TiffPage> pages = EndToEnd::ReadTiff(file);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(EndToEnd::SamePicture(Expected(colour), pages[0].picture));
  }
}

// The case name becomes part of the test name, as in GreyTopDown, so it must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Depths, ImageFilesTest, ::testing::ValuesIn(PageCases()),
                         [](const auto& info) { return info.param.name; });

// A disk that fills up while a page is written: every writer says so instead of leaving a short
// file that passes for a page. /dev/full takes the open and refuses every write.
TEST(FullDiskTest, EveryWriterReportsIt) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // This is the black and white page, just 20 bytes of pixels. So little can sit in a buffer until
  // the final flush, which makes it a good probe for errors that appear only there.
  const std::vector<std::byte> dib = BuildDib(PageCases().front().dib);
  const std::optional<Images::RasterImage> image = Images::DecodePackedDib(dib);
  ASSERT_TRUE(image.has_value());
  struct Writer {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*write)(const Images::RasterImage&);
  };
  for (const Writer w : {
           Writer{"png", [](const Images::RasterImage& i) { Images::WritePng("/dev/full", i); }},
           Writer{"bmp", [](const Images::RasterImage& i) { Images::WriteBmp("/dev/full", i); }},
           Writer{"tiff",
                  [](const Images::RasterImage& i) {
                    Images::TiffWriter tiff("/dev/full");
                    tiff.AddPage(i);
                    // Called explicitly so that a late write error can leave as an exception;
                    // destructors are noexcept by default, and one thrown there would end the
                    // program.
                    tiff.Close();
                  }},
       }) {
    SCOPED_TRACE(w.name);
    EXPECT_THROW(w.write(*image), std::runtime_error);
  }
}

}  // namespace
}  // namespace Pictavo::Test
