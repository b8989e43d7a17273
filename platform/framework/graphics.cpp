#include "platform/framework/graphics.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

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

template <class T>
void WriteRaw(std::ofstream& out, const T& value) {
  out.write(reinterpret_cast<const char*>(&value), sizeof(T));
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
  const WORD bitCount = monochrome ? 1 : 24;
  const std::uint32_t colors = monochrome ? 2 : 0;
  const std::uint64_t stride = (static_cast<std::uint64_t>(bm.bmWidth) * bitCount + 31) / 32 * 4;
  const std::uint64_t imageSize = stride * static_cast<std::uint64_t>(bm.bmHeight);
  const std::uint32_t offBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD);
  if (imageSize + offBits > std::numeric_limits<std::uint32_t>::max()) {
    throw EInvalidGraphic("The bitmap is too large for a .bmp file");
  }

  // Header and colour table in one block, as GetDIBits fills them.
  std::vector<std::uint8_t> infoBlock(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(infoBlock.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = bm.bmWidth;
  info->bmiHeader.biHeight = bm.bmHeight;  // positive: rows bottom-up, as the file keeps them
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = bitCount;
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biSizeImage = static_cast<DWORD>(imageSize);
  info->bmiHeader.biClrUsed = colors;

  std::vector<std::uint8_t> bits(static_cast<std::size_t>(imageSize));
  {
    ScreenDC dc;
    const int lines = GetDIBits(dc.Get(), FHandle, 0, static_cast<UINT>(bm.bmHeight), bits.data(), info, DIB_RGB_COLORS);
    if (lines != bm.bmHeight) throw EInvalidGraphic("Cannot read the bitmap's pixels");
  }
  // GetDIBits may rewrite the header; the file describes what was asked for.
  info->bmiHeader.biSizeImage = static_cast<DWORD>(imageSize);
  info->bmiHeader.biClrUsed = colors;

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfSize = static_cast<DWORD>(offBits + imageSize);
  file.bfOffBits = offBits;

  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EFCreateError("Cannot create file \"" + fileName + "\"");
  WriteRaw(out, file);
  WriteRaw(out, info->bmiHeader);
  out.write(reinterpret_cast<const char*>(infoBlock.data() + sizeof(BITMAPINFOHEADER)),
            static_cast<std::streamsize>(colors * sizeof(RGBQUAD)));
  out.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
  out.close();
  if (!out) throw EStreamError("Cannot write file \"" + fileName + "\"");
}
