#include "platform/framework/graphics.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "platform/dib_writer.h"
#include "platform/framework/sysutils.h"

namespace {
// The screen's device context for as long as the guard lives.
class ScreenDC {
 public:
  ScreenDC() : FDC(GetDC(0)) {
    if (FDC == 0) throw EOutOfResources("Cannot get the screen's device context");
  }
  ~ScreenDC() { ReleaseDC(0, FDC); }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HDC FDC;
};

bool ReadBitmapInfo(HBITMAP handle, BITMAP& info) {
  return handle != 0 && GetObjectA(handle, sizeof(BITMAP), &info) == static_cast<int>(sizeof(BITMAP));
}

}  // namespace

TBitmap::~TBitmap() {
  if (FHandle != 0) DeleteObject(FHandle);
  if (FPalette != 0) DeleteObject(FPalette);
}

void TBitmap::SetHandle(HBITMAP bitmap) {
  if (bitmap == FHandle) return;
  BITMAP info{};
  // Refused before anything changes: the caller keeps what it gave, the bitmap what it had.
  if (bitmap != 0 && !ReadBitmapInfo(bitmap, info)) throw EInvalidGraphic("Invalid bitmap handle");
  if (FHandle != 0) DeleteObject(FHandle);
  FHandle = bitmap;
}

void TBitmap::SetPalette(HPALETTE palette) {
  if (palette == FPalette) return;
  if (FPalette != 0) DeleteObject(FPalette);
  FPalette = palette;
}

int TBitmap::Width() const {
  BITMAP info{};
  return ReadBitmapInfo(FHandle, info) ? info.bmWidth : 0;
}

int TBitmap::Height() const {
  BITMAP info{};
  return ReadBitmapInfo(FHandle, info) ? info.bmHeight : 0;
}

void TBitmap::SaveToFile(const std::string& fileName) const {
  BITMAP bm{};
  if (!ReadBitmapInfo(FHandle, bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
    throw EInvalidGraphic("Cannot save an empty bitmap");
  }
  const bool monochrome = bm.bmBitsPixel == 1 && bm.bmPlanes == 1;
  // Positive height: rows bottom-up, as the file keeps them.
  Pictavo::Dib::InfoHeader wanted;
  wanted.width = bm.bmWidth;
  wanted.height = bm.bmHeight;
  wanted.bitCount = monochrome ? 1 : 24;
  wanted.colorsUsed = monochrome ? 2 : 0;
  const std::uint64_t dibSize = Pictavo::Dib::PackedSize(wanted);
  if (dibSize + Pictavo::Dib::kFileHeaderSize > std::numeric_limits<std::uint32_t>::max()) {
    throw EInvalidGraphic("The bitmap is too large for a .bmp file");
  }

  // Header, colour table and bits in one block: GetDIBits fills the table behind the header
  // and the bits behind the table.
  std::vector<std::byte> dib(static_cast<std::size_t>(dibSize));
  const std::optional<Pictavo::Dib::Layout> layout = Pictavo::Dib::WriteInfo(dib, wanted);
  if (!layout) throw EInvalidGraphic("The bitmap is too large for a .bmp file");
  {
    ScreenDC dc;
    const int lines = GetDIBits(dc.Get(), FHandle, 0, static_cast<UINT>(bm.bmHeight), dib.data() + layout->infoSize,
                                reinterpret_cast<BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    if (lines != bm.bmHeight) throw EInvalidGraphic("Cannot read the bitmap's pixels");
  }
  // GetDIBits may rewrite the header; the file describes what was asked for.
  Pictavo::Dib::WriteInfoHeader(dib, wanted);
  const auto file = Pictavo::Dib::BmpFileHeader(dib.size(), layout->infoSize);

  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EFCreateError("Cannot create file \"" + fileName + "\"");
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.write(reinterpret_cast<const char*>(dib.data()), static_cast<std::streamsize>(dib.size()));
  out.close();
  if (!out) throw EStreamError("Cannot write file \"" + fileName + "\"");
}
