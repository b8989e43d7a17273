// Device contexts: the screen's and windows' (GetDC/ReleaseDC), memory contexts
// (CreateCompatibleDC/DeleteDC), and what is selected into them.
#include "platform/linux/gdi_objects.h"

namespace Pictavo::Gdi {
namespace {

HDC AddContext(GdiTable& table, DeviceContext::Kind kind, HWND window) {
  DeviceContext dc;
  dc.kind = kind;
  dc.window = window;
  dc.palette = table.DefaultPalette();
  if (kind == DeviceContext::Kind::Memory) dc.bitmap = table.DefaultBitmap();
  if (dc.palette == 0 || (kind == DeviceContext::Kind::Memory && dc.bitmap == 0)) return 0;
  const HDC handle = table.Add(GdiObject{dc});
  if (handle != 0) ++table.Find<Palette>(dc.palette)->selections;
  return handle;
}

// Removes a context of the given kind, dropping what it has selected.
bool RemoveContext(GdiTable& table, HDC handle, bool (*accepts)(const DeviceContext&, HWND), HWND window) {
  DeviceContext* dc = table.Find<DeviceContext>(handle);
  if (dc == nullptr || !accepts(*dc, window)) return false;
  table.DeselectAll(*dc);
  return table.Remove(handle);
}

}  // namespace
}  // namespace Pictavo::Gdi

using Pictavo::Gdi::Bitmap;
using Pictavo::Gdi::DeviceContext;
using Pictavo::Gdi::LockedGdi;
using Pictavo::Gdi::Palette;

extern "C" {

HDC WINAPI GetDC(HWND hWnd) {
  // A window must exist; 0 means the screen.
  if (hWnd != 0 && !IsWindow(hWnd)) return 0;
  LockedGdi gdi;
  return Pictavo::Gdi::AddContext(*gdi, hWnd != 0 ? DeviceContext::Kind::Window : DeviceContext::Kind::Screen, hWnd);
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  // Only a context from GetDC, given back with the window it came from (memory contexts are
  // for DeleteDC).
  LockedGdi gdi;
  return Pictavo::Gdi::RemoveContext(
             *gdi, hDC,
             [](const DeviceContext& dc, HWND window) {
               return dc.kind != DeviceContext::Kind::Memory && dc.window == window;
             },
             hWnd)
             ? 1
             : 0;
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  LockedGdi gdi;
  if (hdc != 0 && gdi->Find<DeviceContext>(hdc) == nullptr) return 0;
  return Pictavo::Gdi::AddContext(*gdi, DeviceContext::Kind::Memory, 0);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  // A GetDC context is given back with ReleaseDC; DeleteDC refuses it.
  LockedGdi gdi;
  return Pictavo::Gdi::RemoveContext(
             *gdi, hdc, [](const DeviceContext& dc, HWND) { return dc.kind == DeviceContext::Kind::Memory; }, 0)
             ? TRUE
             : FALSE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  // Bitmaps go into memory contexts only, and into one at a time (the stock bitmap into any
  // number). Palettes are selected with SelectPalette, as in GDI.
  LockedGdi gdi;
  DeviceContext* dc = gdi->Find<DeviceContext>(hdc);
  Bitmap* bitmap = gdi->Find<Bitmap>(h);
  if (dc == nullptr || bitmap == nullptr || dc->kind != DeviceContext::Kind::Memory) return 0;
  const bool stock = gdi->IsStock(h);
  if (!stock && bitmap->selectedIn != 0 && bitmap->selectedIn != hdc) return 0;
  const HBITMAP previous = dc->bitmap;
  if (Bitmap* old = gdi->Find<Bitmap>(previous)) old->selectedIn = 0;
  if (!stock) bitmap->selectedIn = hdc;
  dc->bitmap = h;
  return previous;
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  // Foreground and background realization map the same way on a true-colour device.
  static_cast<void>(bForceBkgd);
  LockedGdi gdi;
  DeviceContext* dc = gdi->Find<DeviceContext>(hdc);
  Palette* palette = gdi->Find<Palette>(hPal);
  if (dc == nullptr || palette == nullptr) return 0;
  const HPALETTE previous = dc->palette;
  if (Palette* old = gdi->Find<Palette>(previous)) --old->selections;
  ++palette->selections;
  dc->palette = hPal;
  return previous;
}

UINT WINAPI RealizePalette(HDC hdc) {
  // The number of entries mapped: all of a logical palette's; the default palette is always
  // realized already.
  LockedGdi gdi;
  DeviceContext* dc = gdi->Find<DeviceContext>(hdc);
  if (dc == nullptr) return Pictavo::Gdi::kGdiError;
  if (gdi->IsStock(dc->palette)) return 0;
  const Palette* palette = gdi->Find<Palette>(dc->palette);
  return palette != nullptr ? static_cast<UINT>(palette->entries.size()) : 0;
}

}  // extern "C"
