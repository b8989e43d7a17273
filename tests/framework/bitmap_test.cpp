// TBitmap: ownership of its handles, and SaveToFile read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/framework/graphics.h"
#include "tests/support/win32_test_hooks.h"
#include "tests/support/dib_builder.h"

namespace {

#if !defined(_WIN32)  // counted by the Linux stand-in only
using Pictavo::Win32::LiveGdiObjects;
#endif

// Each call creates a separate one-entry palette, so two calls give two handles that can be
// counted and told apart. The caller owns the result until it goes to SetPalette or DeleteObject.
HPALETTE MakePalette() {
  LOGPALETTE palette{0x300, 1, {{10, 20, 30, 0}}};
  return CreatePalette(&palette);
}

// Shared by the plain tests and, through SaveToFileTest, the parameterised ones. The Make
// functions return handles that the fixture does not track: a test passes them to
// bitmap->SetHandle, which takes over their release.
class BitmapTest : public ::testing::Test {
 protected:
  TOwned<TBitmap> bitmap{new TBitmap()};
  HDC screen = GetDC(0);
  ~BitmapTest() override { ReleaseDC(0, screen); }

  // A colour bitmap whose pixel (x, y), row 0 at the top, is Colour(x, y).
  static std::uint32_t Colour(int x, int y) { return static_cast<std::uint32_t>((x * 40) << 16 | (y * 70) << 8 | (x + y) * 9); }
  // Colour packs red, green and blue from the high byte down, as a 32-bit DIB expects: pixel (1,
  // 2) is 40, 140, 27, or 0x288C1B. Different values per channel and position expose swapped
  // channels, rows or columns.
  HBITMAP MakeColourBitmap(int width, int height) {
    HBITMAP handle = CreateCompatibleBitmap(screen, width, height);
    BITMAPINFO info{};
    // The negative height declares the rows top-down, matching the order in which the loop below
    // appends them; a positive one would turn the picture upside down. At 32 bits a row needs no
    // padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(Colour(x, y));
    }
    // SetDIBits returns the number of rows it set, so anything but the full height means that the
    // picture is incomplete.
    EXPECT_EQ(SetDIBits(screen, handle, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS), height);
    return handle;
  }
  // A monochrome bitmap: a pixel is white where (x + 2y) % 3 == 0.
  static bool White(int x, int y) { return (x + 2 * y) % 3 == 0; }
  HBITMAP MakeMonochromeBitmap(int width, int height) {
    HBITMAP handle = CreateBitmap(width, height, 1, 1, nullptr);
    // BITMAPINFO has room for one colour only, while a 1-bit DIB needs two, so this struct lays
    // out the header followed by both. Bit 0 selects black and bit 1 white.
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{{sizeof(BITMAPINFOHEADER), width, -height, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    // Rows are padded to 4 bytes: 10 pixels need 2 bytes of bits but take a stride of 4.
    const int stride = static_cast<int>(Pictavo::Test::DibStride(width, 1));
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit of its byte. For x = 9 that is byte 1 of the row
        // with mask 0x80 >> 1 = 0x40.
        if (White(x, y)) bits[static_cast<std::size_t>(y * stride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    EXPECT_EQ(SetDIBits(screen, handle, 0, static_cast<UINT>(height), bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS),
              height);
    return handle;
  }
};

// Follows the count of live GDI objects from four down to none as handles are replaced and the
// bitmap is destroyed. Where objects are not counted, only the size and palette checks remain.
TEST_F(BitmapTest, OwnsItsHandlesAndReleasesTheOnesTheyReplace) {
#if !defined(_WIN32)  // counted by the Linux stand-in only
  const std::size_t before = LiveGdiObjects();
#endif
  HBITMAP first = MakeColourBitmap(2, 2);
  HBITMAP second = MakeColourBitmap(3, 1);
  HPALETTE palette1 = MakePalette();
  HPALETTE palette2 = MakePalette();
#if !defined(_WIN32)  // counted by the Linux stand-in only
  ASSERT_EQ(LiveGdiObjects(), before + 4);
#endif

  bitmap->SetHandle(first);
  bitmap->SetHandle(second);
#if !defined(_WIN32)  // counted by the Linux stand-in only
  EXPECT_EQ(LiveGdiObjects(), before + 3);  // the first bitmap went
#endif
  // Releasing the old handle without comparing it first would delete the very bitmap being set.
  bitmap->SetHandle(second);                // the same handle again is kept
#if !defined(_WIN32)  // counted by the Linux stand-in only
  EXPECT_EQ(LiveGdiObjects(), before + 3);
#endif
  EXPECT_EQ(bitmap->Width(), 3);
  EXPECT_EQ(bitmap->Height(), 1);

  bitmap->SetPalette(palette1);
  bitmap->SetPalette(palette2);
  bitmap->SetPalette(palette2);
#if !defined(_WIN32)  // counted by the Linux stand-in only
  EXPECT_EQ(LiveGdiObjects(), before + 2);
#endif
  EXPECT_EQ(bitmap->Palette(), palette2);

  // Destroyed here, not by the fixture, so that the release of the last bitmap and palette can
  // still be counted.
  bitmap.reset();
#if !defined(_WIN32)  // counted by the Linux stand-in only
  EXPECT_EQ(LiveGdiObjects(), before);
#endif
}

TEST_F(BitmapTest, EmptyingReleasesAndAForeignHandleIsRefusedWithoutLoss) {
#if !defined(_WIN32)  // counted by the Linux stand-in only
  const std::size_t before = LiveGdiObjects();
#endif
  HBITMAP kept = MakeColourBitmap(4, 4);
  bitmap->SetHandle(kept);
  HPALETTE notABitmap = MakePalette();
  // A live handle of the wrong kind and a value that is no handle must both be refused before the
  // current bitmap is released; the checks below find it still in place.
  EXPECT_THROW(bitmap->SetHandle(HandleFromValue<HBITMAP>(HandleValue(notABitmap))), EInvalidGraphic);
  EXPECT_THROW(bitmap->SetHandle(HandleFromValue<HBITMAP>(0xFFFFFFFF)), EInvalidGraphic);
  EXPECT_EQ(bitmap->Handle(), kept);
  EXPECT_EQ(bitmap->Width(), 4);
  // The refused SetHandle did not take the palette over, so the test still has to delete it, or
  // the final count would be one too high.
  DeleteObject(notABitmap);

  bitmap->SetHandle(0);
  EXPECT_TRUE(bitmap->Empty());
  EXPECT_EQ(bitmap->Width(), 0);
#if !defined(_WIN32)  // counted by the Linux stand-in only
  EXPECT_EQ(LiveGdiObjects(), before);
#endif
}

// ---- SaveToFile ------------------------------------------------------------------------

struct BmpFile {
  // The file header's fields, copied out of the packed record (its DWORDs are misaligned).
  WORD type = 0;
  DWORD fileSize = 0;
  DWORD offBits = 0;
  BITMAPINFOHEADER info{};
  std::vector<RGBQUAD> colours;
  std::vector<std::uint8_t> bytes;  // the whole file

  // A missing or short file leaves the header fields at zero, with bytes holding whatever was
  // read. Check the size of bytes before relying on the fields, and before calling Row or Pixel.
  explicit BmpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof info) return;
    BITMAPFILEHEADER file;
    std::memcpy(&file, bytes.data(), sizeof file);
    type = file.bfType;
    fileSize = file.bfSize;
    offBits = file.bfOffBits;
    std::memcpy(&info, bytes.data() + sizeof file, sizeof info);
    // The table is sized from biClrUsed alone. A 1-bit file that left this field at zero would
    // give an empty table, and Pixel would then throw from at().
    colours.resize(info.biClrUsed);
    if (!colours.empty()) std::memcpy(colours.data(), bytes.data() + sizeof file + sizeof info, colours.size() * sizeof(RGBQUAD));
  }
  std::size_t Stride() const { return Pictavo::Test::DibStride(info.biWidth, info.biBitCount); }
  // Row 0 at the top; the file keeps rows bottom-up.
  const std::uint8_t* Row(int y) const {
    // With height 3 and stride 16, row 0 is the last one stored, at offBits + 32. Nothing is
    // checked against the file's length here, so the caller must have done that.
    return bytes.data() + offBits + Stride() * static_cast<std::size_t>(info.biHeight - 1 - y);
  }
  // Returns 0x00RRGGBB for both formats. 24-bit pixels are stored blue first; 1-bit pixels are
  // looked up in the colour table, where x = 9 reads byte 1 shifted right by 6.
  std::uint32_t Pixel(int x, int y) const {
    const std::uint8_t* row = Row(y);
    if (info.biBitCount == 24) return row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
    const RGBQUAD c = colours.at((row[x / 8] >> (7 - x % 8)) & 1);
    return static_cast<std::uint32_t>(c.rgbRed << 16 | c.rgbGreen << 8 | c.rgbBlue);
  }
};

struct SaveCase {
  const char* name;
  bool monochrome;
  int width, height;
  WORD bitCount;
  // Where the pixels start: 14 + 40 = 54 bytes of headers, plus two 4-byte colours = 62 for the
  // monochrome case.
  DWORD offBits;
};

class SaveToFileTest : public BitmapTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveToFileTest, FileReadsBackPixelForPixel) {
  const SaveCase& c = GetParam();
  bitmap->SetHandle(c.monochrome ? MakeMonochromeBitmap(c.width, c.height) : MakeColourBitmap(c.width, c.height));
  const std::string path = ::testing::TempDir() + "pictavo_save_" + c.name + ".bmp";
  bitmap->SaveToFile(path);

  const BmpFile bmp(path);
  ASSERT_GE(bmp.bytes.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(bmp.type, 0x4D42);
  EXPECT_EQ(bmp.fileSize, bmp.bytes.size());
  EXPECT_EQ(bmp.offBits, c.offBits);
  EXPECT_EQ(bmp.info.biSize, sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(bmp.info.biWidth, c.width);
  EXPECT_EQ(bmp.info.biHeight, c.height);
  EXPECT_EQ(bmp.info.biBitCount, c.bitCount);
  EXPECT_EQ(bmp.info.biCompression, BI_RGB);
  // Must stay an ASSERT ahead of the pixel loop, since Row trusts the file to be complete. The
  // colour case expects 54 + 3 * 16 = 102 bytes, the monochrome one 62 + 4 * 4 = 78.
  ASSERT_EQ(bmp.bytes.size(), c.offBits + bmp.Stride() * static_cast<std::size_t>(c.height));

  int width = 0, height = 0;
  std::vector<std::uint32_t> device;
  // Compares against what the device bitmap really holds, not against Colour or White, so the test
  // checks the saving alone.
  ASSERT_TRUE(Pictavo::Win32::ReadBitmapPixels(bitmap->Handle(), width, height, device));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      ASSERT_EQ(bmp.Pixel(x, y), device[static_cast<std::size_t>(y * width + x)]) << "at " << x << "," << y;
    }
  }
}

// Widths chosen so that rows need padding to 4 bytes.
INSTANTIATE_TEST_SUITE_P(Formats, SaveToFileTest,
                         ::testing::Values(SaveCase{"colour", false, 5, 3, 24, 54},
                                           SaveCase{"mono", true, 10, 4, 1, 62}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitmapTest, SaveToFileRefusesAnEmptyBitmapAndAnUnwritablePath) {
  EXPECT_THROW(bitmap->SaveToFile(::testing::TempDir() + "pictavo_empty.bmp"), EInvalidGraphic);
  // A valid bitmap is needed first, so that the second refusal comes from the path and not from
  // emptiness.
  bitmap->SetHandle(MakeColourBitmap(1, 1));
  EXPECT_THROW(bitmap->SaveToFile(::testing::TempDir() + "no/such/dir/x.bmp"), EFCreateError);
}

}  // namespace
