#pragma once
// Moving pixels between DIBs and device bitmaps: decoding the DIBs given to CreateDIBitmap and
// SetDIBits, and encoding the DIBs that GetDIBits fills. Everything works a row at a time: the
// layout and the colour look-ups are resolved once per call, rows whose formats agree are
// copied straight, and no function is called per pixel.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/dib_layout.h"
#include "platform/linux/gdi_objects.h"

namespace Pictavo::Gdi {

// A colour channel coded by a BI_BITFIELDS mask, widened to 0..255 as GDI does (Dib::WidenField).
// Fields of up to 16 bits are looked up in a table made once.
class MaskedChannel {
 public:
  explicit MaskedChannel(std::uint32_t mask);
  // Whether the field is too wide for the table: Of() then works the value out.
  bool Wide() const noexcept { return FTable.empty(); }
  // Whether the field is one whole byte of the pixel: then it is the channel itself,
  // (pixel >> Shift()) & 0xFF.
  bool WholeByte() const noexcept { return FTop == 0xFF && FShift % 8 == 0; }
  int Shift() const noexcept { return FShift; }
  unsigned Of(std::uint32_t pixel) const noexcept {
    const std::uint32_t value = (pixel & FMask) >> FShift;
    return Wide() ? Widen(value) : FTable[value];
  }

 private:
  unsigned Widen(std::uint32_t value) const noexcept {
    return Dib::WidenField(value, static_cast<unsigned>(std::bit_width(FTop)));
  }
  std::uint32_t FMask;
  int FShift = 0;
  std::uint64_t FTop = 0;  // the field's largest value
  std::vector<std::uint8_t> FTable;
};

// A caller's DIB, read through its header and colour table (DIB_RGB_COLORS).
class DibReader {
 public:
  // Reads the BITMAPINFO (or BITMAPCOREINFO) a Win32 caller passed; the caller vouches for the
  // bytes its header describes. Fails for anything dib_layout.h refuses and for DIB_PAL_COLORS,
  // which this stand-in does not offer.
  static std::optional<DibReader> FromInfo(const void* info, UINT usage);

  const Dib::Layout& Layout() const noexcept { return FLayout; }
  // The colour of every 16-bit pixel value, when a call converts enough 16-bit pixels to pay
  // for working out all 65536 (then a pixel is one look-up instead of three masked channels).
  // Empty for other depths and for fewer pixels. Throws std::bad_alloc.
  std::vector<std::uint32_t> WordColours(std::uint64_t pixels) const;
  // The colours of the first `width` pixels of a row, 0x00RRGGBB. An index beyond the colour
  // table reads as black. `wordColours` is WordColours() or empty.
  void RowColours(const std::byte* row, int width, std::span<const std::uint32_t> wordColours,
                  std::uint32_t* colours) const noexcept;
  // The first `width` pixels of a row as a monochrome bitmap takes them, 1 (white) where the
  // colour has a luminance of 128 or more, into the top bits of `mono` first; the bits of the
  // last byte beyond `width` are kept. A 1-bit DIB is read through its colour table too, as
  // GDI matches colours, so a table of {white, black} does not come out inverted.
  void RowMono(const std::byte* row, int width, std::span<const std::uint32_t> wordColours,
               std::uint8_t* mono) const noexcept;

 private:
  DibReader(const Dib::Layout& layout, Dib::Bytes info);  // throws std::bad_alloc

  Dib::Layout FLayout;
  std::array<std::uint32_t, 256> FPalette{};  // by index, black beyond the table
  std::array<std::uint8_t, 256> FPaletteMono{};  // the monochrome bit of each index
  MaskedChannel FRed;
  MaskedChannel FGreen;
  MaskedChannel FBlue;
  bool FByteFields = false;  // 32 bits, every channel a whole byte (0x00RRGGBB or another order)
};

// Copies `lines` scan lines of the DIB, starting at scan `start` (scan 0 is the bottom row of a
// bottom-up DIB and the top row of a top-down one), from `bits` into the bitmap. The DIB's top
// left corner lies on the bitmap's; what falls outside the bitmap is dropped. Returns the
// number of lines copied, 0 when the lines are not all inside the DIB.
int CopyDibLines(Bitmap& bitmap, const DibReader& dib, UINT start, UINT lines, const std::byte* bits) noexcept;

// The DIB that GetDIBits writes: 1, 4, 8 (with the colour table of OutputColorTable), 16 (5-5-5,
// the top five bits of each channel), 24 or 32 bits per pixel, BI_RGB. Indexed pixels take the
// nearest colour of the table (squared distance; the first entry of equal distance).
std::span<const std::uint32_t> OutputColorTable(std::uint16_t bitCount) noexcept;
// Writes `lines` rows from scan `start` of a DIB with this layout out of the bitmap, into
// `bits`; pixels outside the bitmap are black. Same scan numbering as CopyDibLines.
int CopyBitmapLines(const Bitmap& bitmap, const Dib::Layout& layout, UINT start, UINT lines, std::byte* bits) noexcept;

}  // namespace Pictavo::Gdi
