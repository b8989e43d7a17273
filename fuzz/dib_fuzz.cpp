// DibToBitmap on any block: a DIB as a source might hand it over. Whatever the bytes, the block
// is consumed, and the bitmap and palette handed out are the only GDI objects left.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "platform/linux/win32_hooks.h"
#include "platform/win32.h"
#include "twain/dib_to_bitmap.h"

using namespace Pictavo;
using Pictavo::Fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t blocks = Win32::LiveGlobalBlocks();
  const std::size_t objects = Win32::LiveGdiObjects();
  const HGLOBAL dib = GlobalAlloc(GHND, size);
  if (dib == 0) return 0;
  if (size > 0) {
    void* bytes = GlobalLock(dib);
    std::memcpy(bytes, data, size);
    GlobalUnlock(dib);
  }
  // The checked helpers read the same bytes without a block.
  const std::span<const std::byte> view(reinterpret_cast<const std::byte*>(data), size);
  static_cast<void>(DibNumColors(view));
  if (const HPALETTE palette = CreateDibPalette(view)) Check(DeleteObject(palette), "a palette that cannot be deleted");

  HPALETTE palette = 0;
  const HBITMAP bitmap = DibToBitmap(dib, palette, 0);
  Check(Win32::LiveGlobalBlocks() == blocks, "the DIB was not freed");
  if (bitmap == UnusableDibBitmap()) {
    Check(palette == 0, "a palette for an unusable DIB");
  } else if (bitmap != 0) {
    Check(DeleteObject(bitmap), "a bitmap that cannot be deleted");
  }
  if (palette != 0) Check(DeleteObject(palette), "a palette that cannot be deleted");
  Check(Win32::LiveGdiObjects() == objects, "a GDI object was left behind");
  return 0;
}
