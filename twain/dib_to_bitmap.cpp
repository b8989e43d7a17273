// DibNumColors, CreateDibPalette, DibToBitmap.
#include "twain/dib_to_bitmap.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "platform/dib_layout.h"
#include "protocol/global_memory.h"
#include "twain/source_fault_color_table.h"

namespace Pictavo {
namespace {

constexpr std::uint16_t kLogPaletteVersion = 0x300;
// How much of a header DibNumColors reads.
constexpr std::size_t NumColorsExtent(std::uint32_t headerSize) noexcept {
  return headerSize == Dib::kCoreHeaderSize ? Dib::kCoreHeaderSize : Dib::kInfoClrUsedOffset + 4;
}

constexpr std::uint16_t ColorsOfBitCount(std::uint16_t bits) noexcept {
  switch (bits) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;  // 16, 24, 32 and anything else: no colour table
  }
}

// The palette for 24-bit DIBs without a colour table: red fastest in steps of 32, then green in
// steps of 32, blue slowest in steps of 64. It holds no white: the top values are 224 and 192.
constexpr std::array<PALETTEENTRY, 256> MakeFixedPalette() noexcept {
  std::array<PALETTEENTRY, 256> entries{};
  for (unsigned i = 0; i < entries.size(); ++i) {
    entries[i] = {static_cast<BYTE>(32 * (i % 8)), static_cast<BYTE>(32 * ((i / 8) % 8)),
                  static_cast<BYTE>(64 * (i / 64)), 0};
  }
  return entries;
}
constexpr std::array<PALETTEENTRY, 256> kFixedPalette = MakeFixedPalette();

// Builds the LOGPALETTE in a buffer that lives only until CreatePalette has copied it.
HPALETTE MakePalette(std::span<const PALETTEENTRY> entries) noexcept {
  try {
    const std::size_t entriesOffset = offsetof(LOGPALETTE, palPalEntry);
    std::vector<std::byte> buffer(entriesOffset + entries.size() * sizeof(PALETTEENTRY));
    const WORD head[2] = {kLogPaletteVersion, static_cast<WORD>(entries.size())};
    std::memcpy(buffer.data(), head, sizeof head);
    std::memcpy(buffer.data() + entriesOffset, entries.data(), entries.size() * sizeof(PALETTEENTRY));
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(buffer.data()));
  } catch (const std::bad_alloc&) {
    return 0;  // no memory for 1 KiB: no palette, as when GDI cannot make one
  }
}

class WindowDc {
 public:
  explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != 0) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Handle() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// Selects a palette into a DC as its foreground palette and realizes it; selects the DC's
// previous palette back when this ends, so the palette handed out is not left selected.
class ForegroundPalette {
 public:
  ForegroundPalette(HDC dc, HPALETTE palette) noexcept : dc_(dc) {
    if (dc == 0 || palette == 0) return;
    previous_ = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  ~ForegroundPalette() {
    if (previous_ != 0) SelectPalette(dc_, previous_, FALSE);
  }
  ForegroundPalette(const ForegroundPalette&) = delete;
  ForegroundPalette& operator=(const ForegroundPalette&) = delete;

 private:
  HDC dc_;
  HPALETTE previous_ = 0;
};

}  // namespace

std::optional<std::uint16_t> DibNumColors(std::span<const std::byte> dib) noexcept {
  if (dib.size() < 4) return std::nullopt;
  const std::uint32_t headerSize = Dib::ReadU32(dib, 0);
  if (dib.size() < NumColorsExtent(headerSize)) return std::nullopt;
  if (headerSize == Dib::kCoreHeaderSize) return ColorsOfBitCount(Dib::ReadU16(dib, Dib::kCoreBitCountOffset));
  const std::uint32_t clrUsed = Dib::ReadU32(dib, Dib::kInfoClrUsedOffset);
  if (clrUsed != 0) return static_cast<std::uint16_t>(clrUsed & 0xFFFF);
  return ColorsOfBitCount(Dib::ReadU16(dib, Dib::kInfoBitCountOffset));
}

std::uint16_t DibNumColors(const void* dib) noexcept {
  const auto* bytes = static_cast<const std::byte*>(dib);
  const std::uint32_t headerSize = Dib::ReadU32(Dib::Bytes(bytes, 4), 0);
  return DibNumColors(Dib::Bytes(bytes, NumColorsExtent(headerSize))).value_or(0);
}

HPALETTE CreateDibPalette(std::span<const std::byte> dib) noexcept {
  // Core headers and longer info headers get no palette.
  if (dib.size() < 4 || Dib::ReadU32(dib, 0) != Dib::kInfoHeaderSize) return 0;
  const std::optional<Dib::Layout> layout = Dib::ReadInfo(dib);
  if (!layout) return 0;
  // For a 40-byte header that ReadInfo accepted this is the table's length.
  const std::uint16_t colors = DibNumColors(dib).value_or(0);
  if (colors > 0) {
    std::array<PALETTEENTRY, Dib::kMaxColorTable> entries{};
    for (std::uint16_t i = 0; i < colors; ++i) {
      const std::uint32_t rgb = layout->TableColor(dib, i);  // the table stores blue first
      entries[i] = {static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb), 0};
    }
    return MakePalette(std::span(entries).first(colors));
  }
  if (layout->bitCount == 24) return MakePalette(kFixedPalette);
  return 0;
}

HPALETTE CreateDibPalette(const void* dib) noexcept {
  return dib != nullptr ? CreateDibPalette(Dib::TrustedInfo(dib)) : 0;
}

bool DibToBitmapCanUse(HGLOBAL hDIB) noexcept {
  const TGlobalLock lock(hDIB);
  if (!lock) return false;
  const Dib::Bytes block = std::as_bytes(lock.Bytes());
  return Dib::ReadPackedDib(block).has_value() || LacksColorTable(block);
}

HBITMAP DibToBitmap(HGLOBAL hDIB, HPALETTE& Palette, HWND Wnd) noexcept {
  Palette = 0;
  std::optional<TGlobalBlock> consumed;  // once locked, the DIB is ours: freed after the unlock
  const TGlobalLock lock(hDIB);
  if (!lock) return UnusableDibBitmap();  // not ours to free
  consumed.emplace(hDIB);
  // Nothing is read before the header, masks, colour table and bits are known to lie inside
  // the block; a DIB that does not fit is refused like a block that cannot be locked.
  Dib::Bytes block = std::as_bytes(lock.Bytes());
  std::optional<Dib::Layout> layout = Dib::ReadPackedDib(block);
  // Source fault SF-4: an indexed DIB without its colour table gets the default one.
  std::optional<std::vector<std::byte>> repaired;
  if (!layout && (repaired = WithDefaultColorTable(block))) {
    block = *repaired;
    layout = Dib::ReadPackedDib(block);
  }
  if (!layout) return UnusableDibBitmap();

  // The bits follow the header, the masks and the colour table, whatever the header's kind.
  const std::byte* bits = block.data() + layout->infoSize;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(block.data());
  const WindowDc dc(Wnd);
  Palette = CreateDibPalette(block);
  const ForegroundPalette selected(dc.Handle(), Palette);

  // GDI's results are handed on as they come: 0 for a bitmap it could not make.
  HBITMAP bitmap = 0;
  if (DibNumColors(block) == 2) {
    // A top-down DIB keeps its negative header height; its |height| rows are all copied.
    bitmap = CreateBitmap(layout->width, layout->height, 1, 1, nullptr);
    SetDIBits(dc.Handle(), bitmap, 0, static_cast<UINT>(layout->height), bits, info, DIB_RGB_COLORS);
  } else {
    bitmap = CreateDIBitmap(dc.Handle(), &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  }
  return bitmap;
}

}  // namespace Pictavo
