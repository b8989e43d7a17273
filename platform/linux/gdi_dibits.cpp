// DIBs in and out of device bitmaps: CreateDIBitmap, SetDIBits, GetDIBits.
#include <cstring>
#include <limits>
#include <optional>

#include "platform/dib_layout.h"
#include "platform/linux/gdi_dib_pixels.h"
#include "platform/linux/gdi_objects.h"

using Pictavo::Gdi::Bitmap;
using Pictavo::Gdi::DeviceContext;
using Pictavo::Gdi::DibReader;
using Pictavo::Gdi::LockedGdi;

namespace {

constexpr RGBQUAD ToRgbQuad(std::uint32_t rgb) noexcept {
  return {static_cast<BYTE>(rgb & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF), static_cast<BYTE>((rgb >> 16) & 0xFF),
          0};
}

// Describes the bitmap in lpbmi's header, for a GetDIBits call that asks for its format.
void DescribeBitmap(const Bitmap& bitmap, BITMAPINFOHEADER& header) {
  header.biWidth = bitmap.Width();
  header.biHeight = bitmap.Height();
  header.biPlanes = 1;
  header.biBitCount = bitmap.BitsPixel();
  header.biCompression = BI_RGB;
  const std::uint64_t stride = Pictavo::Dib::RowStride(static_cast<std::uint64_t>(bitmap.Width()), header.biBitCount);
  header.biSizeImage = static_cast<DWORD>(stride * static_cast<std::uint64_t>(bitmap.Height()));  // < 2^30
  header.biClrUsed = 0;
  header.biClrImportant = 0;
}

}  // namespace

extern "C" {

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage) {
  // The bitmap takes the DC's format and the size pbmih gives (|height| rows); with CBM_INIT
  // the DIB of pbmi and pjBits is converted into it, all rows of it.
  LockedGdi gdi;
  // A DC of 0 stands for the screen, as in GDI (the bitmap is a colour one); an unknown DC is
  // refused.
  const DeviceContext* dc = hdc != 0 ? gdi->Find<DeviceContext>(hdc) : nullptr;
  const std::optional<Pictavo::Dib::Layout> size = Pictavo::Dib::ReadHeader(Pictavo::Dib::TrustedHeader(pbmih));
  if ((hdc != 0 && dc == nullptr) || !size) return 0;
  std::optional<DibReader> source;
  if ((flInit & CBM_INIT) != 0) {
    source = DibReader::FromInfo(pbmi, iUsage);
    if (!source || pjBits == nullptr) return 0;
  }
  // A DIB as large as the bitmap writes every pixel of it: the memory need not be cleared first.
  const bool covered = source && source->Layout().width >= size->width && source->Layout().height >= size->height;
  const HBITMAP handle = Pictavo::Gdi::AddBitmap(*gdi, size->width, size->height,
                                                 dc != nullptr && Pictavo::Gdi::MakesMonochrome(*gdi, *dc), covered);
  if (handle == 0 || !source) return handle;
  const auto height = static_cast<UINT>(source->Layout().height);
  Pictavo::Gdi::CopyDibLines(*gdi->Find<Bitmap>(handle), *source, 0, height, static_cast<const std::byte*>(pjBits));
  return handle;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse) {
  // The DC matters only for DIB_PAL_COLORS, which is not offered; 0 is accepted as GDI does,
  // an unknown DC is not.
  LockedGdi gdi;
  Bitmap* bitmap = gdi->Find<Bitmap>(hbm);
  if (bitmap == nullptr || gdi->IsStock(hbm) || (hdc != 0 && gdi->Find<DeviceContext>(hdc) == nullptr)) return 0;
  const std::optional<DibReader> source = DibReader::FromInfo(lpbmi, ColorUse);
  if (!source) return 0;
  return Pictavo::Gdi::CopyDibLines(*bitmap, *source, start, cLines, static_cast<const std::byte*>(lpBits));
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  // lpbmi holds an info header (40 bytes or longer; core headers are not offered). With
  // biBitCount 0 it receives the bitmap's own description. Otherwise it describes the DIB
  // wanted (1, 4, 8, 16, 24 or 32 bits, BI_RGB, its own width and height): biSizeImage and, for
  // indexed formats, the full colour table behind the header are filled in, and with lpvBits
  // the rows [start, start + cLines) are written there. The caller vouches for the room.
  LockedGdi gdi;
  const Bitmap* bitmap = gdi->Find<Bitmap>(hbm);
  if (gdi->Find<DeviceContext>(hdc) == nullptr || bitmap == nullptr || lpbmi == nullptr || usage != DIB_RGB_COLORS) {
    return 0;
  }
  // The header's size first: a shorter header (a core one) has no 40 bytes to copy.
  if (Pictavo::Dib::TrustedHeader(lpbmi).size() < Pictavo::Dib::kInfoHeaderSize) return 0;
  BITMAPINFOHEADER header;
  std::memcpy(&header, lpbmi, sizeof header);

  if (header.biBitCount == 0) {
    DescribeBitmap(*bitmap, header);
    std::memcpy(lpbmi, &header, sizeof header);
    return bitmap->Height();
  }
  if (header.biCompression != BI_RGB) return 0;
  header.biClrUsed = 0;
  header.biClrImportant = 0;
  BITMAPINFOHEADER shape = header;
  shape.biSize = Pictavo::Dib::kInfoHeaderSize;  // read the common 40 bytes only
  const std::optional<Pictavo::Dib::Layout> layout =
      Pictavo::Dib::ReadHeader(Pictavo::Dib::Bytes(reinterpret_cast<const std::byte*>(&shape), sizeof shape));
  if (!layout || layout->imageSize > std::numeric_limits<DWORD>::max()) return 0;
  header.biSizeImage = static_cast<DWORD>(layout->imageSize);
  std::memcpy(lpbmi, &header, sizeof header);

  auto* table = reinterpret_cast<std::byte*>(lpbmi) + header.biSize;
  const std::span<const std::uint32_t> colours = Pictavo::Gdi::OutputColorTable(layout->bitCount);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const RGBQUAD entry = ToRgbQuad(colours[i]);
    std::memcpy(table + i * sizeof(RGBQUAD), &entry, sizeof entry);
  }
  if (lpvBits == nullptr) return layout->height;
  return Pictavo::Gdi::CopyBitmapLines(*bitmap, *layout, start, cLines, static_cast<std::byte*>(lpvBits));
}

}  // extern "C"
