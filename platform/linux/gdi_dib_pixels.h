#pragma once
// Moving pixels between DIBs and device bitmaps: decoding the DIBs given to CreateDIBitmap and
// SetDIBits, and encoding the DIBs that GetDIBits fills.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/dib_layout.h"
#include "platform/linux/gdi_objects.h"

namespace Pictavo::Gdi {

// A caller's DIB, read through its header and colour table (DIB_RGB_COLORS).
class DibReader {
 public:
  // Reads the BITMAPINFO (or BITMAPCOREINFO) a Win32 caller passed; the caller vouches for the
  // bytes its header describes. Fails for anything dib_layout.h refuses and for DIB_PAL_COLORS,
  // which this stand-in does not offer.
  static std::optional<DibReader> FromInfo(const void* info, UINT usage);

  const Dib::Layout& Layout() const noexcept { return layout_; }
  // The colour of pixel x of a row. An index beyond the colour table reads as black.
  std::uint32_t Rgb(const std::byte* row, int x) const noexcept;
  // The value pixel x takes in a monochrome bitmap: 1 (white) where the pixel's colour has a
  // luminance of 128 or more. A 1-bit DIB is read through its colour table too, as GDI matches
  // colours, so a table of {white, black} does not come out inverted.
  bool MonoBit(const std::byte* row, int x) const noexcept;

 private:
  explicit DibReader(const Dib::Layout& layout) : layout_(layout) {}
  unsigned Index(const std::byte* row, int x) const noexcept;

  Dib::Layout layout_;
  std::vector<std::uint32_t> table_;  // 0x00RRGGBB
};

// Copies `lines` scan lines of the DIB, starting at scan `start` (scan 0 is the bottom row of a
// bottom-up DIB and the top row of a top-down one), from `bits` into the bitmap. The DIB's top
// left corner lies on the bitmap's; what falls outside the bitmap is dropped. Returns the
// number of lines copied, 0 when the lines are not all inside the DIB.
int CopyDibLines(Bitmap& bitmap, const DibReader& dib, UINT start, UINT lines, const std::byte* bits) noexcept;

// The DIB that GetDIBits writes: 1, 4, 8 (with the colour table of OutputColorTable), 24 or
// 32 bits per pixel, BI_RGB.
std::span<const std::uint32_t> OutputColorTable(std::uint16_t bitCount) noexcept;
// Writes `lines` rows from scan `start` of a DIB with this layout out of the bitmap, into
// `bits`; pixels outside the bitmap are black. Same scan numbering as CopyDibLines.
int CopyBitmapLines(const Bitmap& bitmap, const Dib::Layout& layout, UINT start, UINT lines, std::byte* bits) noexcept;

}  // namespace Pictavo::Gdi
