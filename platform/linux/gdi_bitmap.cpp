// Device bitmaps and the calls every GDI object answers: CreateBitmap,
// CreateCompatibleBitmap, GetObjectA, DeleteObject; and ReadBitmapPixels for tests.
#include <cstring>

#include "platform/linux/gdi_objects.h"
#include "platform/linux/win32_hooks.h"

using Pictavo::Gdi::Bitmap;
using Pictavo::Gdi::DeviceContext;
using Pictavo::Gdi::GdiObject;
using Pictavo::Gdi::LockedGdi;
using Pictavo::Gdi::Palette;

extern "C" {

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  // The device knows two formats: monochrome (1 plane, 1 bit) and 32-bit colour; any other is
  // refused. So are empty sizes (GDI would hand out its 1x1 stock bitmap for them, which its
  // caller could not delete). lpBits, when given, holds the rows in device format, each padded
  // to 16 bits, as the caller vouches.
  if (nPlanes != 1 || (nBitCount != 1 && nBitCount != 32)) return 0;
  const bool monochrome = nBitCount == 1;
  LockedGdi gdi;
  const HBITMAP handle = Pictavo::Gdi::AddBitmap(*gdi, nWidth, nHeight, monochrome);
  if (handle != 0 && lpBits != nullptr) {
    gdi->Find<Bitmap>(handle)->LoadDeviceBits(static_cast<const std::byte*>(lpBits));
  }
  return handle;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  LockedGdi gdi;
  const DeviceContext* dc = gdi->Find<DeviceContext>(hdc);
  if (dc == nullptr) return 0;
  return Pictavo::Gdi::AddBitmap(*gdi, cx, cy, Pictavo::Gdi::MakesMonochrome(*gdi, *dc));
}

int WINAPI GetObjectA(HGDIOBJ h, int c, LPVOID pv) {
  // Bitmaps fill a BITMAP; palettes give their entry count as a WORD. Without a buffer the
  // size needed comes back; a buffer too small, an unknown handle or a DC give 0.
  LockedGdi gdi;
  if (const Bitmap* bitmap = gdi->Find<Bitmap>(h)) {
    if (pv == nullptr) return sizeof(BITMAP);
    if (c < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = bitmap->Width();
    info.bmHeight = bitmap->Height();
    info.bmWidthBytes = bitmap->WidthBytes();
    info.bmPlanes = 1;
    info.bmBitsPixel = bitmap->BitsPixel();
    info.bmBits = nullptr;  // device bitmaps do not show their memory
    std::memcpy(pv, &info, sizeof info);
    return sizeof(BITMAP);
  }
  if (const Palette* palette = gdi->Find<Palette>(h)) {
    if (pv == nullptr) return sizeof(WORD);
    if (c < static_cast<int>(sizeof(WORD))) return 0;
    const auto count = static_cast<WORD>(palette->entries.size());
    std::memcpy(pv, &count, sizeof count);
    return sizeof(WORD);
  }
  return 0;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  // Stock objects stay and the call succeeds, as in GDI. A bitmap or palette still selected
  // into a DC is not deleted and the call fails: the DC would otherwise point at nothing.
  // DCs are not GDI objects here: they go with ReleaseDC or DeleteDC.
  LockedGdi gdi;
  GdiObject* object = gdi->Find(ho);
  if (object == nullptr || std::holds_alternative<DeviceContext>(object->value)) return FALSE;
  if (object->stock) return TRUE;
  if (const Bitmap* bitmap = std::get_if<Bitmap>(&object->value); bitmap != nullptr && bitmap->selectedIn != 0) {
    return FALSE;
  }
  if (const Palette* palette = std::get_if<Palette>(&object->value); palette != nullptr && palette->selections > 0) {
    return FALSE;
  }
  return gdi->Remove(ho) ? TRUE : FALSE;
}

}  // extern "C"

namespace Pictavo::Win32 {

bool ReadBitmapPixels(HBITMAP bitmap, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  LockedGdi gdi;
  const Bitmap* found = gdi->Find<Bitmap>(bitmap);
  if (found == nullptr) return false;
  width = found->Width();
  height = found->Height();
  pixels.clear();
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(found->Rgb(x, y));
  return true;
}

}  // namespace Pictavo::Win32
