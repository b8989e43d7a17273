#pragma once
// Turning the packed DIB of a native transfer into a device bitmap and a logical palette.
// Routines of the component unit; they belong to no class.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/win32.h"

namespace Pictavo {

// The colour count of a DIB header: for a core header 2, 16 or 256 by its bit count; for an
// info header biClrUsed (its low 16 bits) when it is not 0, otherwise 2, 16 or 256 by
// biBitCount; 0 for 16, 24 and 32 bits.
// Checked form: nullopt when the fields it reads lie beyond `dib`.
std::optional<std::uint16_t> DibNumColors(std::span<const std::byte> dib) noexcept;
// Pointer form: trusts the caller that the header lies at `dib` in full.
std::uint16_t DibNumColors(const void* dib) noexcept;

// The logical palette of a DIB with a 40-byte info header: its colour table, or for a 24-bit
// DIB without one a fixed 256-colour palette; 0 for none, for other headers and for a header
// that describes no usable DIB.
// Checked form: 0 as well when the header, masks or colour table lie beyond `dib`.
HPALETTE CreateDibPalette(std::span<const std::byte> dib) noexcept;
// Pointer form (null gives 0): trusts the caller that header, masks and table lie at `dib`.
HPALETTE CreateDibPalette(const void* dib) noexcept;

// Converts the packed DIB in the global block hDIB into a bitmap compatible with the window's
// device context, and gives its palette in Palette (0 for none); both then belong to the
// caller. Once the block is locked the DIB is consumed: unlocked and freed on every path.
// Result: the bitmap; 0 when GDI could not make it (the palette is still handed out); -1 (all
// bits set) with Palette 0 when the block cannot be locked or holds no DIB that fits it.
HBITMAP DibToBitmap(HGLOBAL hDIB, HPALETTE& Palette, HWND Wnd) noexcept;

// Whether DibToBitmap can use the DIB in hDIB, so that it gives a bitmap (or 0 when GDI cannot
// make one), not -1: the block locks and holds a DIB that fits it, or one whose missing colour
// table DibToBitmap puts back. The block is read only, not consumed.
bool DibToBitmapCanUse(HGLOBAL hDIB) noexcept;

// The result of DibToBitmap for a DIB it cannot use.
inline HBITMAP UnusableDibBitmap() noexcept { return HandleFromValue<HBITMAP>(0xFFFFFFFFu); }

}  // namespace Pictavo
