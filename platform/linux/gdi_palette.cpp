// Logical palettes: CreatePalette and GetPaletteEntries.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/linux/gdi_objects.h"

using Pictavo::Gdi::GdiObject;
using Pictavo::Gdi::LockedGdi;
using Pictavo::Gdi::Palette;

extern "C" {

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
  // The caller vouches for palNumEntries entries behind the header; they are read as bytes,
  // past the one-element array the record declares.
  if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) return 0;
  Palette palette;
  try {
    palette.entries.resize(plpal->palNumEntries);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const auto* entries = reinterpret_cast<const std::byte*>(plpal) + offsetof(LOGPALETTE, palPalEntry);
  std::memcpy(palette.entries.data(), entries, palette.entries.size() * sizeof(PALETTEENTRY));
  LockedGdi gdi;
  return gdi->Add(GdiObject{std::move(palette)});
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries) {
  // Without a buffer: the palette's size. Otherwise the entries from iStart that exist, at most
  // cEntries of them; 0 for an unknown palette or a start beyond its end.
  LockedGdi gdi;
  const Palette* palette = gdi->Find<Palette>(hpal);
  if (palette == nullptr) return 0;
  const auto size = static_cast<UINT>(palette->entries.size());
  if (pPalEntries == nullptr) return size;
  if (iStart >= size) return 0;
  const UINT count = std::min(cEntries, size - iStart);
  std::copy_n(palette->entries.begin() + iStart, count, pPalEntries);
  return count;
}

}  // extern "C"
